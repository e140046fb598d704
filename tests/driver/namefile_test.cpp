/*
 * Checks what reading a name file leaves behind: the units it opened, the unit slots, the text of
 * the listing, and the stop raised for bad input. Each test passes its text to read(), which
 * writes run.nam, opens it on the name file's unit and turns a stop into a return value. Names in
 * the text are mostly relative to the current directory, so the fixture switches to a scratch
 * directory for the length of a test. One Sim serves a whole test, so tests that loop over cases
 * close units 1 to 99 before each reading.
 */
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
  // The current directory belongs to the whole process, so the old one is kept before the change
  // and TearDown puts it back. The test's own name is part of the directory name, which keeps two
  // tests of this fixture from sharing files.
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
    // readNameFile is given only the Sim, so the name file must already be open on its unit when
    // the call is made.
    sim_.units.open(kNameFileUnit, "run.nam", FileForm::Formatted, FileAccess::Sequential, 0,
                    FileStatus::Old);
    return testing::stopOf([&] { readNameFile(sim_); });
  }

  // The units can still be open when a test looks at the listing, so buffered text is flushed
  // before the file is read back.
  std::string listing(const std::string& name) {
    sim_.units.flushAll();
    return testing::fileText(name);
  }

  fs::path dir_, previous_;
  Sim sim_;
};

// The entries mix letter cases, commas and blanks, quoted and bare names, and a direct-access file
// with its record length. The comment ahead of the LIST entry comes before a listing is open and
// is absent from the expected text; the one after it is copied.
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
  // No entry names BCF, and a slot without a file holds 0.
  EXPECT_EQ(sim_.unitOf(kBCF), 0);
  // The test itself wrote only run.nam, so these files exist because the reading created them.
  EXPECT_TRUE(fs::exists("my wells.dat"));
  EXPECT_TRUE(fs::exists("heads.bin"));
  EXPECT_FALSE(sim_.units.isOpen(kNameFileUnit));
  ASSERT_NE(sim_.units.find(51), nullptr);
  EXPECT_EQ(sim_.units.find(51)->access, FileAccess::Direct);
  EXPECT_EQ(sim_.units.find(51)->recordLength, 400);
  EXPECT_EQ(sim_.units.find(50)->form, FileForm::Unformatted);
  // A comment is listed at the full line width: 19 characters of text and 61 blanks make 80.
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
  // The blanks put the X in column 80. In the second line, 6 characters and 68 blanks put m.bas in
  // columns 75 to 79 and the Z in column 80, so the name must end before the Z.
  entry.resize(79, ' ');
  auto stop = read(entry + "X\nBAS 1 " + std::string(68, ' ') + "m.basZ\n");
  // The second entry's name would run into column 80; only its first 79 columns count.
  ASSERT_FALSE(stop) << stop->message;
  EXPECT_TRUE(fs::exists("m.bas"));
  EXPECT_FALSE(fs::exists("m.basZ"));
}

TEST_F(NameFileTest, CommentIsCopiedWithItsEightiethColumn) {
  std::string comment = "# run of 1 May";
  // The Z lands in column 80. Entries lose that column but comments keep it, so the search below
  // fails if the line is cut at 79.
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
  // The slot follows the last WEL entry, while the file of the earlier one stays open on unit 12.
  EXPECT_EQ(sim_.unitOf(kWEL), 13);
  EXPECT_TRUE(sim_.units.isOpen(12));
  EXPECT_TRUE(fs::exists("a.wel"));
}

struct BadNameFile {
  const char* label;
  std::string text;
  // Compared with the start of the stop's message only, so a case may leave off the tail.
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
      {"quote of the listing not closed", "LIST 6 'out.lst\n",
       " THE QUOTE BEFORE THE FILE NAME IS NOT CLOSED IN LINE   1 OF THE NAME FILE:\n"
       " LIST 6 'out.lst",
       kConsole},
      {"quote of a file name not closed", "LIST 6 out.lst\n# note\nBAS 1 'b.bas\n",
       " THE QUOTE BEFORE THE FILE NAME IS NOT CLOSED IN LINE   3 OF THE NAME FILE:\n"
       " BAS 1 'b.bas",
       6},
      {"quote in the last column that counts",
       "LIST 6 out.lst\nBAS 1" + std::string(72, ' ') + "'\n",
       " THE QUOTE BEFORE THE FILE NAME IS NOT CLOSED IN LINE   2 OF THE NAME FILE:\n", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A stopped reading can leave units open in the shared Sim. Without this, the next case could
    // meet units 1, 6 or the name file's own unit still in use.
    sim_.units.closeRange(1, 99);
    auto stop = read(c.text);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->unit, c.unit);
    // The conversion message carries the whole 80-column line: compare its start.
    EXPECT_EQ(stop->message.substr(0, std::string(c.message).size()), c.message);
  }
  // An unclosed quote creates no file, in particular none named with the padding blanks.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // The cases share one directory that is not emptied between them, so a single pass after the
    // last case covers the files they all left.
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("b.bas"), std::string::npos) << name;
    EXPECT_EQ(name.find(' '), std::string::npos) << name;
  }
}

struct SharedFile {
  const char* label;
  const char* entry;  // the second entry on the file of unit 30 (or of the listing)
  // Searched for anywhere in the message, because the case through the parent directory gives only
  // the part after the file name.
  const char* message;
};

// One file on two units would take the records of both, each unit writing over the other's.
// The file is recognised however it is spelled.
TEST_F(NameFileTest, AFileOnTwoUnitsIsRefused) {
  fs::create_directory("sub");
  // The file has to exist before a hard link to it can be made. The two names then stand for the
  // same file although neither path leads to the other, so comparing resolved paths would not be
  // enough.
  testing::writeFile("out.bin", "");
  fs::create_hard_link("out.bin", "hard.bin");
  fs::create_symlink("out.bin", "soft.bin");
  // The link's target is relative to the directory holding the link, so sub/up is the scratch
  // directory and sub/up/out.bin is out.bin again.
  fs::create_symlink("..", "sub/up");
  const SharedFile cases[] = {
      {"same spelling", "DATA(BINARY) 31 out.bin",
       " FILE out.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"dot", "DATA 31 ./out.bin",
       " FILE ./out.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"dot dot", "DATA(BINARY) 31 sub/../out.bin",
       " FILE sub/../out.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"symbolic link", "DATA(BINARY) 31 soft.bin",
       " FILE soft.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"linked directory", "DATA(BINARY) 31 sub/up/out.bin",
       " FILE sub/up/out.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"hard link", "DATA(BINARY) 31 hard.bin",
       " FILE hard.bin OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"through the parent directory", "",
       " OF UNIT  31 IS ALREADY OPEN ON UNIT  30 AS out.bin IN THE NAME FILE"},
      {"the listing", "DATA 31 ./out.lst",
       " FILE ./out.lst OF UNIT  31 IS ALREADY OPEN ON UNIT   6 AS out.lst IN THE NAME FILE"},
      {"a package input", "WEL 31 m.bas",
       " FILE m.bas OF UNIT  31 IS ALREADY OPEN ON UNIT   1 AS m.bas IN THE NAME FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim_.units.closeRange(1, 99);
    std::string entry = c.entry;
    // An empty entry marks the spelling that contains the scratch directory's own name, which is
    // known only at run time.
    if (entry.empty()) entry = "DATA(BINARY) 31 ../" + dir_.filename().string() + "/out.bin";
    fs::remove("out.lst");  // a listing that exists already is refused before it is opened
    auto stop = read("LIST 6 out.lst\nBAS 1 m.bas\nDATA(BINARY) 30 out.bin\n" + entry + "\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->unit, 6);
    EXPECT_NE(stop->message.find(c.message), std::string::npos) << stop->message;
    EXPECT_FALSE(sim_.units.isOpen(31));
  }
  // Different files with similar names are not confused.
  sim_.units.closeRange(1, 99);
  // Only the last part of the name is the same; sub/out.bin is a separate file, so both units may
  // be opened.
  auto stop = read(
      "LIST 6 out.lst\nBAS 1 m.bas\nDATA(BINARY) 30 out.bin\nDATA(BINARY) 31 sub/out.bin\n");
  EXPECT_FALSE(stop) << stop->message;
}

// The listing is written from its start, so a listing file that a later entry names as well
// is refused before it is opened, and that file keeps what it held; however the later entry
// spells the name. A name file whose later entries merely resemble the listing's runs.
TEST_F(NameFileTest, ListingOverAFileOfALaterEntryIsRefusedBeforeWriting) {
  const struct {
    const char* label;
    const char* entry;
  } cases[] = {
      {"a package input", "WEL 12 m.wel"},
      {"another spelling", "WEL 12 ./m.wel"},
      {"a data file", "DATA 12 sub/../m.wel"},
  };
  fs::create_directory("sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim_.units.closeRange(1, 99);
    // Written afresh for each case, so the check after the reading compares against known
    // contents.
    testing::writeFile("m.wel", "         1         0\n");
    auto stop = read(std::string("LIST 6 m.wel\nBAS 1 m.bas\n# a comment\n") + c.entry + "\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->unit, kConsole);
    EXPECT_EQ(stop->message, " THE LISTING FILE m.wel IS ALSO NAMED FOR UNIT  12 IN LINE   4 OF THE"
                             " NAME FILE:\n THE LISTING WOULD OVERWRITE IT")
        << c.entry;
    EXPECT_EQ(testing::fileText("m.wel"), "         1         0\n");
    EXPECT_FALSE(sim_.units.isOpen(6));
  }
  sim_.units.closeRange(1, 99);
  testing::writeFile("m.lst", "an earlier listing\n");
  // An existing file is no obstacle for the listing by itself: m.lst is accepted, as sub/m.lst is
  // a different file.
  auto stop = read("LIST 6 m.lst\nBAS 1 m.bas\nWEL 12 sub/m.lst\n");
  EXPECT_FALSE(stop) << stop->message;
}

}  // namespace
}  // namespace aq
