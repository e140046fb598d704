/*
 * Each test writes the input files of a run into its ProgramRun, starts the whole program there,
 * and compares the exit status, the console text and the files written with known text. The cases
 * follow the program from finding its name file, through batch runs driven by aquiron.bf, to full
 * simulations. Small helper functions write the models several tests share, and a test may then
 * overwrite one of those files before it calls run. Inputs must be written before run, and outputs
 * read after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/program_run.h"

namespace aq {
namespace {

using aq::testing::ProgramRun;

// The batch report writes each name as a field of 80 characters, so "first.nam" (9 characters) is
// followed by 71 blanks. A name longer than 80 would be cut to fit.
std::string padded(std::string name) {
  name.resize(80, ' ');
  return name;
}

TEST(ProgramStart, PromptsAgainUntilTheNameFileExists) {
  ProgramRun run("prompt_again");
  // The first argument goes on the command line, the second is what the program reads as typed
  // input. One wrong name gives one error and a second prompt; the end of input at that prompt
  // adds no message of its own.
  EXPECT_EQ(run.run("", "missing.nam\n"), 1);  // the input ends before a name file is found
  EXPECT_EQ(run.console,
            " Enter the name of the NAME FILE:\n"
            " File does not exist\n"
            " Enter the name of the NAME FILE:\n");
}

TEST(ProgramStart, NameFileArgumentThatDoesNotExist) {
  ProgramRun run("argument_missing");
  EXPECT_EQ(run.run("nothing.nam"), 1);
  // A name given as an argument gets no prompt and no second try, unlike a typed one.
  EXPECT_EQ(run.console, " File does not exist\n");
}

TEST(ProgramStart, NameFileErrorsBeforeTheListingGoToTheConsole) {
  ProgramRun run("first_not_list");
  // LIST names the listing file, so with BAS first there is no listing yet to take the message.
  run.write("run.nam", "BAS 1 m.bas\n");
  EXPECT_EQ(run.run("run.nam"), 1);
  EXPECT_EQ(run.console, " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".\n");
}

TEST(BatchMode, EmptyControlFileWritesOnlyTheTitle) {
  ProgramRun run("batch_empty");
  // The presence of aquiron.bf selects batch mode, even when it is empty: the typed line is
  // ignored and no prompt appears.
  run.write("aquiron.bf", "");
  EXPECT_EQ(run.run("", "never read\n"), 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.read("aqubatch.rpt"), " VELDOR AQUIRON MODEL BATCH-MODE REPORT\n");
}

TEST(BatchMode, MissingNameFilesAreReportedAndSkipped) {
  ProgramRun run("batch_missing");
  // The empty line and the line of blanks must not count as names; the report below has exactly
  // two entries. Names that are not found leave the exit status at 0.
  run.write("aquiron.bf", "first.nam\n\n   \nsecond.nam\n");
  EXPECT_EQ(run.run(""), 0);
  const std::string missing =
      " Specified name file does not exist.\n"
      " Processing will continue with the next name file in aquiron.bf.\n";
  EXPECT_EQ(run.read("aqubatch.rpt"),
            " VELDOR AQUIRON MODEL BATCH-MODE REPORT\n \n " + padded("first.nam") + "\n" +
                missing + " \n " + padded("second.nam") + "\n" + missing);
}


// A steady one-layer strip of three cells between two constant heads, solved by SIP.
void writeStripModel(const ProgramRun& run, const std::string& stem) {
  // The stem changes only the name file and the listing. The package files are always strip.*, so
  // models written with different stems in one directory share their input and should give equal
  // results.
  run.write(stem + ".nam", "LIST 6 " + stem + ".lst\nBAS 1 strip.bas\nBCF 11 strip.bcf\nSIP 19 strip.sip\n");
  // Most numbers here sit in fixed fields of ten columns, so the blanks matter. Boundary codes -1
  // 1 -1 hold the outer cells at 10 and 0. Equal widths and transmissivities give both faces the
  // same conductance, so the middle head is (10 + 0) / 2 = 5, which is also its starting value.
  run.write("strip.bas",
            "Strip\nThree cells\n"
            "         1         1         3         1         4\n"
            "\n"
            "         0         0\n"
            "INTERNAL 1 (FREE) -1\n-1 1 -1\n"
            "    999.99\n"
            "INTERNAL 1.0 (FREE) -1\n10.0 5.0 0.0\n"
            "        1.         1        1.\n");
  run.write("strip.bcf",
            "         1         0         0         0         0         0         0\n"
            " 0\n"
            "CONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 50.0\n");
  run.write("strip.sip", "        50         5\n       1.0    0.0001         0     0.001         1\n");
}

// Every package is available; a model naming both aquifer flow packages is refused.
TEST(Simulation, SecondFlowPackageStopsTheRunWithAMessage) {
  ProgramRun run("second_flow_package");
  writeStripModel(run, "strip");
  // This replaces the name file the helper wrote. No strip.gfd is written, because the refusal has
  // to come before that package reads its input.
  run.write("strip.nam", "LIST 6 strip.lst\nBAS 1 strip.bas\nBCF 11 strip.bcf\nSIP 19 strip.sip\n"
                         "GFD 20 strip.gfd\n");
  EXPECT_EQ(run.run("strip.nam"), 1);
  const std::string listing = run.read("strip.lst");
  EXPECT_NE(listing.find("\n THE NAME FILE NAMES BOTH THE BCF PACKAGE (UNIT  11) AND THE GFD"
                         " PACKAGE (UNIT  20)\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("BCF5 --"), std::string::npos);  // nothing was allocated
}

TEST(Simulation, SteadyStripEndsNormallyWithTheLinearProfile) {
  ProgramRun run("steady_strip");
  writeStripModel(run, "strip");
  EXPECT_EQ(run.run("strip.nam"), 0) << run.console;
  // Position 1 means that a single character precedes the message on the console.
  EXPECT_EQ(run.console.find("Starting iteration   1 of time step  1 in stress period  1"), 1u);
  const std::string listing = run.read("strip.lst");
  // The middle cell lies halfway between the two constant heads.
  EXPECT_NE(listing.find("5.000"), std::string::npos) << listing;
}

TEST(BatchMode, EveryNameFileRunsWithAFreshPool) {
  ProgramRun run("batch_two_runs");
  writeStripModel(run, "one");
  writeStripModel(run, "two");
  // The missing name stands between two good ones to show that a failed entry does not end the
  // batch.
  run.write("aquiron.bf", "one.nam\nmissing.nam\ntwo.nam\n");
  EXPECT_EQ(run.run(""), 0) << run.console;
  EXPECT_EQ(run.read("aqubatch.rpt"),
            " VELDOR AQUIRON MODEL BATCH-MODE REPORT\n \n " + padded("one.nam") +
                "\n Normal termination of simulation.\n \n " + padded("missing.nam") +
                "\n Specified name file does not exist.\n"
                " Processing will continue with the next name file in aquiron.bf.\n \n " +
                padded("two.nam") + "\n Normal termination of simulation.\n");
  // Both listings hold the same pool accounting: the second run started from an empty pool.
  const std::string one = run.read("one.lst"), two = run.read("two.lst");
  const std::string line = "ELEMENTS OF X ARRAY USED OUT OF";
  ASSERT_NE(one.rfind(line), std::string::npos);
  // The last accounting line carries the final total. Twelve characters before the text is the
  // start of the count, 11 columns and a blank, and 60 characters reach past the limit at the end
  // of the line. Space left reserved by the first run would raise the second count.
  EXPECT_EQ(one.substr(one.rfind(line) - 12, 60), two.substr(two.rfind(line) - 12, 60));
}

// One layer of 11 rows by 135135 columns with separate RHS and BUFF and kept starting heads
// reserves exactly the pool limit of 15,000,000 cells in the basic package.
void writePoolSizedModel(const ProgramRun& run, bool withWell) {
  // The grid has 11 x 135135 = 1,486,485 cells, and 10 x 1,486,485 + 135,135 + 11 + 4 =
  // 15,000,000. Changing either dimension moves the total off the limit.
  run.write("pool.nam", std::string("LIST 6 pool.lst\nBAS 1 pool.bas\nOC 22 pool.oc\n") +
                            (withWell ? "WEL 12 pool.wel\n" : ""));
  run.write("pool.bas",
            "Pool\nExactly the limit\n"
            "         1        11    135135         1         4\n"
            "\n"
            "         1         1\n"
            "CONSTANT 1\n"
            "    999.99\n"
            "CONSTANT 10.0\n"
            "        1.         1        1.\n");
  run.write("pool.oc", "HEAD PRINT FORMAT 0\n");
  // Written in both cases, but used only when the name file has the WEL entry.
  run.write("pool.wel", "         1         0\n         0\n");
}

TEST(Simulation, PoolLimitIsTheLargestModelThatRuns) {
  ProgramRun exact("pool_exact");
  writePoolSizedModel(exact, false);
  EXPECT_EQ(exact.run("pool.nam"), 1);  // no solver: the first step does not converge
  std::string listing = exact.read("pool.lst");
  EXPECT_NE(listing.find("   15000000 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"),
            std::string::npos);
  // Both runs end with status 1, so the listing has to tell them apart: this one passes the pool
  // check and reaches its first stress period.
  EXPECT_EQ(listing.find("DIMENSIONED LARGER"), std::string::npos);
  EXPECT_NE(listing.find("STRESS PERIOD NO.   1"), std::string::npos);

  ProgramRun over("pool_over");
  // Room for one well adds 4 elements, which puts the total at 15,000,004, just over the limit.
  writePoolSizedModel(over, true);
  EXPECT_EQ(over.run("pool.nam"), 1);
  listing = over.read("pool.lst");
  // Every package's accounting is written before the run stops; nothing is read after.
  EXPECT_NE(listing.find("   15000004 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"
                         "    ***X ARRAY MUST BE DIMENSIONED LARGER***\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("BOUNDARY ARRAY"), std::string::npos);
}

// The bundled example, read from the source tree, with its name file changed.
void writeValley(const ProgramRun& run, const std::string& dropEntry) {
  const std::string dir = std::string(AQUIRON_SOURCE_DIR) + "/examples/valley/";
  for (const char* name : {"valley.bas", "valley.bcf", "valley.wel", "valley.riv", "valley.evt",
                           "valley.rch", "valley.sip", "valley.oc"}) {
    std::ifstream in(dir + name, std::ios::binary);
    run.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::ifstream in(dir + "valley.nam");
  std::string nameFile, line;
  while (std::getline(in, line)) {
    // Drops each line that contains the given text; a text found in no line keeps the name file
    // whole.
    if (line.find(dropEntry) == std::string::npos) nameFile += line + "\n";
  }
  run.write("valley.nam", nameFile);
}

TEST(Simulation, ExampleRunsToNormalTermination) {
  ProgramRun run("valley");
  writeValley(run, "no entry is dropped");
  EXPECT_EQ(run.run("valley.nam"), 0) << run.console;
  const std::string listing = run.read("valley.lst");
  EXPECT_NE(listing.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP  8 IN STRESS "
                         "PERIOD  3"),
            std::string::npos);
  EXPECT_TRUE(run.exists("valley.hds") && run.exists("valley.cbc") && run.exists("valley.ftl"));
}

// Two runs of one model write the same bytes, whatever their directories held before and
// whatever the memory the program is given holds: no output carries the tail of a longer old
// file or a pool cell that was never filled. A run writes only the files its name file names.
TEST(Simulation, ExampleWritesTheSameBytesOnEveryRun) {
  const std::set<std::string> outputs = {"valley.lst", "valley.hds", "valley.cbc", "valley.ftl"};
  ProgramRun fresh("valley_fresh");
  writeValley(fresh, "no entry is dropped");
  ASSERT_EQ(fresh.run("valley.nam"), 0) << fresh.console;

  ProgramRun stale("valley_stale");
  writeValley(stale, "no entry is dropped");
  // The old content is meant to be longer than the new output, so a file opened without being
  // emptied would keep a tail of these bytes.
  for (const std::string& name : outputs) stale.write(name, std::string(300000, '\x7f'));
  ::setenv("MALLOC_PERTURB_", "165", 1);
  // With this variable set, glibc's malloc fills the blocks it hands out with a nonzero byte, so
  // reading an unfilled cell shows up as a difference. The status is kept and checked only after
  // the variable is removed, since a failing ASSERT returns at once and would leave it set for
  // later tests.
  const int status = stale.run("valley.nam");
  ::unsetenv("MALLOC_PERTURB_");
  ASSERT_EQ(status, 0) << stale.console;
  // Comparing inside EXPECT_TRUE makes a mismatch print the file's name instead of two whole
  // files.
  for (const std::string& name : outputs) EXPECT_TRUE(stale.read(name) == fresh.read(name)) << name;
  EXPECT_EQ(stale.console, fresh.console);

  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(fresh.dir)) {
    const std::string name = entry.path().filename().string();
    // Skips the model's own inputs, which start with "valley." and are not outputs. A stray file
    // under another name enters the set and breaks the equality below, as does a missing output.
    if (name.rfind("valley.", 0) != 0 || outputs.count(name)) written.insert(name);
  }
  std::set<std::string> expected = outputs;
  expected.insert({".stdin", ".stdout"});
  EXPECT_EQ(written, expected);
}

TEST(Simulation, BudgetUnitWithoutAFileIsReportedInTheListing) {
  ProgramRun run("valley_no_budget_file");
  // Removes the entry that opens the budget file, while the packages still ask to save their flows
  // on its unit, 31.
  writeValley(run, "valley.cbc");
  EXPECT_EQ(run.run("valley.nam"), 1);
  const std::string listing = run.read("valley.lst");
  // The quoted label is a 16-character field, so STORAGE has nine blanks before it.
  EXPECT_NE(listing.find("\n CANNOT SAVE \"         STORAGE\" ON UNIT 31: NO FILE IS OPEN ON THAT UNIT;"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(run.console.find("NO FILE IS OPEN"), std::string::npos);
}

}  // namespace
}  // namespace aq
