#include <gtest/gtest.h>

#include <string>

#include "e2e/program_run.h"

namespace aq {
namespace {

using aq::testing::ProgramRun;

std::string padded(std::string name) {
  name.resize(80, ' ');
  return name;
}

TEST(ProgramStart, PromptsAgainUntilTheNameFileExists) {
  ProgramRun run("prompt_again");
  EXPECT_EQ(run.run("", "missing.nam\n"), 1);  // the input ends before a name file is found
  EXPECT_EQ(run.console,
            " Enter the name of the NAME FILE:\n"
            " File does not exist\n"
            " Enter the name of the NAME FILE:\n");
}

TEST(ProgramStart, NameFileArgumentThatDoesNotExist) {
  ProgramRun run("argument_missing");
  EXPECT_EQ(run.run("nothing.nam"), 1);
  EXPECT_EQ(run.console, " File does not exist\n");
}

TEST(ProgramStart, NameFileErrorsBeforeTheListingGoToTheConsole) {
  ProgramRun run("first_not_list");
  run.write("run.nam", "BAS 1 m.bas\n");
  EXPECT_EQ(run.run("run.nam"), 1);
  EXPECT_EQ(run.console, " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".\n");
}

TEST(BatchMode, EmptyControlFileWritesOnlyTheTitle) {
  ProgramRun run("batch_empty");
  run.write("aquiron.bf", "");
  EXPECT_EQ(run.run("", "never read\n"), 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.read("aqubatch.rpt"), " VELDOR AQUIRON MODEL BATCH-MODE REPORT\n");
}

TEST(BatchMode, MissingNameFilesAreReportedAndSkipped) {
  ProgramRun run("batch_missing");
  run.write("aquiron.bf", "first.nam\n\n   \nsecond.nam\n");
  EXPECT_EQ(run.run(""), 0);
  const std::string missing =
      " Specified name file does not exist.\n"
      " Processing will continue with the next name file in aquiron.bf.\n";
  EXPECT_EQ(run.read("aqubatch.rpt"),
            " VELDOR AQUIRON MODEL BATCH-MODE REPORT\n \n " + padded("first.nam") + "\n" +
                missing + " \n " + padded("second.nam") + "\n" + missing);
}

}  // namespace
}  // namespace aq
