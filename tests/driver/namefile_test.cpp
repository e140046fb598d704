#include "driver/namefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/scratch_files.h"
#include "common/stops.h"
#include "io/stop.h"

namespace aq {
namespace {

namespace fs = std::filesystem;

// Each case runs in a directory of its own, so the files a name file opens can be checked.
class NameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::freshDirectory(
        "aquiron_namefile_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(previous_); }

  // Reads a name file of the given text; returns the stop, if any.
  std::optional<Stop> read(const std::string& text) {
    testing::writeFile("run.nam", text);
    sim_.units.open(kNameFileUnit, "run.nam", FileForm::Formatted, FileAccess::Sequential, 0,
                    FileStatus::Old);
    return testing::stopOf([&] { readNameFile(sim_); });
  }

  std::string listing(const std::string& name) {
    sim_.units.flushAll();
    return testing::fileText(name);
  }

  fs::path dir_, previous_;
  Sim sim_;
};

TEST_F(NameFileTest, OpensEveryFileAndFillsTheSlots) {
  auto stop = read(
      "# before the listing\n"
      "list 6 out.lst\n"
      "# after the listing\n"
      "Bas 1 model.bas\n"
      "wel,12, 'my wells.dat'\n"
      "DATA(binary) 50 heads.bin\n"
      "data 51 'direct file' direct 400\n"
      "OC 22 model.oc\n");
  ASSERT_FALSE(stop) << stop->message;
  EXPECT_EQ(sim_.listUnit, 6);
  EXPECT_EQ(sim_.basicUnit, 1);
  EXPECT_EQ(sim_.unitOf(kWEL), 12);
  EXPECT_EQ(sim_.unitOf(kOC), 22);
  EXPECT_EQ(sim_.unitOf(kBCF), 0);
  EXPECT_TRUE(fs::exists("my wells.dat"));
  EXPECT_TRUE(fs::exists("heads.bin"));
  EXPECT_FALSE(sim_.units.isOpen(kNameFileUnit));
  ASSERT_NE(sim_.units.find(51), nullptr);
  EXPECT_EQ(sim_.units.find(51)->access, FileAccess::Direct);
  EXPECT_EQ(sim_.units.find(51)->recordLength, 400);
  EXPECT_EQ(sim_.units.find(50)->form, FileForm::Unformatted);
  std::string comment = "# after the listing" + std::string(61, ' ');
  EXPECT_EQ(listing("out.lst"),
            " LISTING FILE: out.lst\n"
            "                         UNIT   6\n" +
                comment +
                "\n"
                " \n"
                " OPENING model.bas\n"
                " FILE TYPE:BAS   UNIT   1\n"
                " \n"
                " OPENING my wells.dat\n"
                " FILE TYPE:WEL   UNIT  12\n"
                " \n"
                " OPENING heads.bin\n"
                " FILE TYPE:DATA(BINARY)   UNIT  50\n"
                " \n"
                " OPENING direct file\n"
                " FILE TYPE:DATA   UNIT  51   DIRECT ACCESS       400\n"
                " \n"
                " OPENING model.oc\n"
                " FILE TYPE:OC   UNIT  22\n");
}

TEST_F(NameFileTest, ColumnEightyIsIgnored) {
  std::string entry = "LIST 6 out.lst";
  entry.resize(79, ' ');
  auto stop = read(entry + "X\nBAS 1 " + std::string(68, ' ') + "m.basZ\n");
  // The second entry's name would run into column 80; only its first 79 columns count.
  ASSERT_FALSE(stop) << stop->message;
  EXPECT_TRUE(fs::exists("m.bas"));
  EXPECT_FALSE(fs::exists("m.basZ"));
}

TEST_F(NameFileTest, CommentIsCopiedWithItsEightiethColumn) {
  std::string comment = "# run of 1 May";
  comment.resize(79, ' ');
  comment += 'Z';
  auto stop = read("LIST 6 out.lst\n" + comment + "\nBAS 1 m.bas\n");
  ASSERT_FALSE(stop) << stop->message;
  const std::string text = listing("out.lst");
  EXPECT_NE(text.find("\n" + comment + "\n"), std::string::npos) << text;
}

TEST_F(NameFileTest, LaterEntryOfTheSameCodeReplacesTheUnit) {
  auto stop = read("LIST 6 out.lst\nBAS 1 m.bas\nWEL 12 a.wel\nWEL 13 b.wel\n");
  ASSERT_FALSE(stop);
  EXPECT_EQ(sim_.unitOf(kWEL), 13);
  EXPECT_TRUE(sim_.units.isOpen(12));
  EXPECT_TRUE(fs::exists("a.wel"));
}

struct BadNameFile {
  const char* label;
  const char* text;
  const char* message;
  int unit;  // where the message goes: the console (0) or the listing unit
};

TEST_F(NameFileTest, BadNameFilesStopWithTheirMessage) {
  const BadNameFile cases[] = {
      {"empty", "", " NAME FILE IS EMPTY.", kConsole},
      {"comments only", "# one\n\n   \n# two\n", " NAME FILE IS EMPTY.", kConsole},
      {"first not LIST", "BAS 1 m.bas\nLIST 6 out.lst\n",
       " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".", kConsole},
      {"LIST twice", "LIST 6 out.lst\nLIST 7 other.lst\n",
       " ILLEGAL FILE TYPE IN NAME FILE: LIST", 6},
      {"unknown type", "LIST 6 out.lst\nbas 1 m.bas\nwell 9 w.dat\n",
       " ILLEGAL FILE TYPE IN NAME FILE: WELL", 6},
      {"no BAS", "LIST 6 out.lst\nWEL 12 w.dat\n", " BAS PACKAGE FILE HAS NOT BEEN OPENED.", 6},
      {"unit not integer", "LIST 6 out.lst\nBAS x1 m.bas\n",
       " \n FILE UNIT  99 : ERROR CONVERTING \"x1\" TO AN INTEGER IN LINE:\n BAS x1 m.bas", 6},
      {"unit of the name file", "LIST 6 out.lst\nBAS 99 m.bas\n",
       " ILLEGAL UNIT NUMBER IN NAME FILE:    99 FOR FILE m.bas", 6},
      {"unit of the listing", "LIST 6 out.lst\nBAS 1 m.bas\nBCF 6 m.bcf\n",
       " UNIT   6 OF FILE m.bcf IS ALREADY USED BY FILE out.lst IN THE NAME FILE", 6},
      {"file that cannot be opened", "LIST 6 out.lst\nBAS 1 m.bas\nDATA 30 nodir/x.txt\n",
       " ERROR OPENING FILE nodir/x.txt ON UNIT 30", 6},
      {"unit of an input file", "LIST 6 out.lst\nBAS 1 m.bas\nDATA(BINARY) 1 heads.bin\n",
       " UNIT   1 OF FILE heads.bin IS ALREADY USED BY FILE m.bas IN THE NAME FILE", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim_.units.closeRange(1, 99);
    auto stop = read(c.text);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->unit, c.unit);
    // The conversion message carries the whole 80-column line: compare its start.
    EXPECT_EQ(stop->message.substr(0, std::string(c.message).size()), c.message);
  }
}

}  // namespace
}  // namespace aq
