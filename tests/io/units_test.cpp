/*
 * Checks numbered file units against real files in the test temp directory: text written and read
 * back line by line, fixed-length records reached by number, and the Stop thrown for a unit or an
 * old file that does not exist.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/scratch_files.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

using testing::fileText;
using testing::writeFile;

TEST(UnitTable, OutputFileIsWrittenFromItsBeginning) {
  const std::string name = ::testing::TempDir() + "units_rewrite.txt";
  writeFile(name, "an older and much longer listing\nsecond line\n");
  {
    // The table's scope ends before fileText reads the file, so the text has to be on disk by
    // then.
    UnitTable units;
    units.open(6, name).write(" NEW\n");
  }
  EXPECT_EQ(fileText(name), " NEW\n");
}

TEST(UnitTable, ReadsLinesAndCountsThem) {
  const std::string name = ::testing::TempDir() + "units_read.txt";
  writeFile(name, "first\r\nsecond\nlast without end");
  UnitTable units;
  UnitFile& f = units.open(11, name);
  std::string line;
  ASSERT_TRUE(f.readLine(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(f.readLine(line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(f.readLine(line));
  EXPECT_EQ(line, "last without end");
  EXPECT_EQ(f.lineNumber, 3);
  EXPECT_FALSE(f.readLine(line));
  EXPECT_TRUE(f.atEnd);
}

TEST(UnitTable, MissingUnitAndMissingOldFileStop) {
  UnitTable units;
  EXPECT_THROW(units.at(44), Stop);
  EXPECT_THROW(units.open(12, ::testing::TempDir() + "no_such_file.dat", FileForm::Formatted,
                          FileAccess::Sequential, 0, FileStatus::Old),
               Stop);
  EXPECT_FALSE(units.isOpen(12));
}

TEST(UnitTable, DirectAccessRecordsByNumber) {
  const std::string name = ::testing::TempDir() + "units_direct.bin";
  // A file left by an earlier run could already hold a record 3, which the last check expects to
  // be absent.
  std::remove(name.c_str());
  UnitTable units;
  UnitFile& f = units.open(20, name, FileForm::Unformatted, FileAccess::Direct, 8);
  const char a[8] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'};
  const char b[8] = {'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b'};
  // Record 2 goes out while record 1 does not exist yet, so its place must follow from the number
  // and not from the order of writing.
  f.writeDirect(2, b, 8);
  f.writeDirect(1, a, 8);
  char got[8];
  ASSERT_TRUE(f.readDirect(2, got, 8));
  EXPECT_EQ(std::string(got, 8), "bbbbbbbb");
  ASSERT_TRUE(f.readDirect(1, got, 8));
  EXPECT_EQ(std::string(got, 8), "aaaaaaaa");
  EXPECT_FALSE(f.readDirect(3, got, 8));
}

}  // namespace
}  // namespace aq
