// Whole runs of models made of the basic package and output control only: no solver takes
// part, so the first time step is reported as not converged and the run stops after it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_run.h"

namespace aq {
namespace {

using testing::ProgramRun;

// Unit 30 is the text file that the output control input names for saved heads; the two numbers
// must agree.
const char* const kNameFile =
    "LIST 6 m.lst\n"
    "BAS 1 m.bas\n"
    "OC 12 m.oc\n"
    "DATA 30 heads.txt\n";

// One layer of 2 rows and 3 columns, two stress periods, time in days. Row 1, column 3 is a
// no-flow cell, so its starting head of 12 should give way to 99 in the output. The first period
// lasts 10 days in 2 equal steps of 5; the second exists to show that the run does not get that
// far.
const char* const kBasic =
    "Tiny model\n"
    "Basic package only\n"
    "1 2 3 2 4\n"
    "FREE\n"
    "0 1\n"
    "INTERNAL 1 (FREE) 2\n"
    "1 1 0\n"
    "-1 1 1\n"
    "99.0\n"
    "INTERNAL 1.0 (FREE) 3\n"
    "10 11 12\n"
    "13 14 15\n"
    "10.0 2 1.0\n"
    "5.0 1 1.0\n";

// Cuts at the first occurrence of the marker. If there is none, the result says so and carries the
// whole text, so a failed comparison shows what was printed instead.
std::string tailFrom(const std::string& text, const std::string& marker) {
  std::size_t at = text.find(marker);
  return at == std::string::npos ? "(" + marker + " not found in)\n" + text : text.substr(at);
}

// The output requested for the step must appear although the step failed, and the run must still
// end with status 1.
TEST(BasicModelRun, WithoutASolverTheFirstStepFailsAndIsFullyReported) {
  ProgramRun run("basic_no_solver");
  run.write("m.nam", kNameFile);
  run.write("m.bas", kBasic);
  // The format holds three values, as many as the grid has columns, so each row of heads fills one
  // line of the saved file.
  run.write("m.oc",
            "HEAD SAVE UNIT 30\n"
            "HEAD SAVE FORMAT (3F8.2) LABEL\n"
            "PERIOD 1 STEP 1\n"
            "  PRINT HEAD\n"
            "  SAVE HEAD\n"
            "  PRINT BUDGET\n");
  EXPECT_EQ(run.run("m.nam"), 1);
  EXPECT_EQ(run.console.find("Starting iteration"), std::string::npos) << run.console;
  std::string listing = run.read("m.lst");
  // The title is padded to 80 characters: 10 of text and 70 blanks.
  EXPECT_NE(listing.find(" Tiny model" + std::string(70, ' ') + "\n Basic package only"),
            std::string::npos);
  EXPECT_NE(listing.find("         63 ELEMENTS IN X ARRAY ARE USED BY BAS\n"
                         "         63 ELEMENTS OF X ARRAY USED OUT OF   15000000\n"),
            std::string::npos);
  EXPECT_NE(listing.find(" \n AQUIFER HEAD WILL BE SET TO  99.000     AT ALL NO-FLOW NODES "
                         "(IBOUND=0).\n"),
            std::string::npos);
  EXPECT_NE(listing.find(" \n OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS "
                         "DESIRED\n"
                         " HEADS WILL BE SAVED WITH FORMAT: (3F8.2)             \n"
                         " SAVED HEADS WILL BE LABELED\n"
                         " HEAD PRINT FORMAT CODE IS   0    DRAWDOWN PRINT FORMAT CODE IS   0\n"
                         " HEADS WILL BE SAVED ON UNIT  30    DRAWDOWNS WILL BE SAVED ON UNIT   0\n"),
            std::string::npos);
  // Compared as one block because the order matters: period heading, output control, the failure
  // message, and then the heads. The first step is 10 / 2 = 5 long, as a multiplier of 1 keeps the
  // steps equal.
  const std::string lastStep =
      "1\n"
      "                            STRESS PERIOD NO.   1, LENGTH =   10.00000    \n"
      "                            ----------------------------------------------\n"
      "\n"
      "                              NUMBER OF TIME STEPS =     2\n"
      "\n"
      "                               MULTIPLIER FOR DELT =     1.000\n"
      " \n"
      "                            INITIAL TIME STEP SIZE =   5.000000    \n"
      " \n"
      " OUTPUT CONTROL FOR STRESS PERIOD  1   TIME STEP  1\n"
      "    PRINT HEAD FOR ALL LAYERS\n"
      "    SAVE HEAD FOR ALL LAYERS\n"
      "    PRINT BUDGET\n"
      " \n"
      "           ****FAILED TO CONVERGE IN TIME STEP  1 OF STRESS PERIOD  1****\n"
      "1\n"
      "              HEAD IN LAYER  1 AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"
      "  -----------------------------------------------------------------------\n";
  // Cut to the length of the expected block, since the listing goes on with the head values.
  EXPECT_EQ(tailFrom(listing, "1\n                            STRESS PERIOD NO.   1")
                .substr(0, lastStep.size()),
            lastStep);
  // The no-flow cell shows the no-flow head; then the save, the summary and the page break.
  EXPECT_NE(listing.find("   1    10.00       11.00       99.00"), std::string::npos);
  // Runs to the end of the listing, so nothing may follow the page break. The three rows agree
  // because this is the first step of the first period: 5 days are 432000 seconds, and 5 / 365.25
  // gives 1.36893E-02 years.
  EXPECT_EQ(tailFrom(listing, " \n HEAD WILL BE SAVED ON UNIT"),
            " \n HEAD WILL BE SAVED ON UNIT  30 AT END OF TIME STEP  1, STRESS PERIOD  1\n"
            " \n\n\n"
            "          TIME SUMMARY AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"
            "                    SECONDS     MINUTES      HOURS       DAYS        YEARS\n"
            "                    -----------------------------------------------------------\n"
            "   TIME STEP LENGTH 4.32000E+05  7200.0      120.00      5.0000     1.36893E-02\n"
            " STRESS PERIOD TIME 4.32000E+05  7200.0      120.00      5.0000     1.36893E-02\n"
            "         TOTAL TIME 4.32000E+05  7200.0      120.00      5.0000     1.36893E-02\n"
            "1\n");
  // No budget entries: no budget table, and no second step.
  EXPECT_EQ(listing.find("VOLUMETRIC BUDGET"), std::string::npos);
  // The step number is printed in a padded field, hence the two blanks; the line giving the number
  // of time steps does not match this text.
  EXPECT_EQ(listing.find("TIME STEP  2"), std::string::npos);
  // With no solver the heads are still the starting ones, apart from 99.00 in the no-flow cell.
  // The first line is there because of LABEL.
  EXPECT_EQ(run.read("heads.txt"),
            "     1    1   5.000000E+00   5.000000E+00             HEAD     3     2     1 "
            "(3F8.2)             \n"
            "   10.00   11.00   99.00\n"
            "   13.00   14.00   15.00\n");
}

TEST(BasicModelRun, DefaultOutputControlPrintsHeadsAndDrawdownsOfTheFailedStep) {
  ProgramRun run("basic_default_oc");
  // Leaving out the OC entry is what selects the default output control.
  run.write("m.nam", "LIST 6 m.lst\nBAS 1 m.bas\n");
  run.write("m.bas", kBasic);
  EXPECT_EQ(run.run("m.nam"), 1);
  std::string listing = run.read("m.lst");
  EXPECT_NE(listing.find(" \n DEFAULT OUTPUT CONTROL\n"), std::string::npos);
  // Searching from the failure message on shows that both tables were printed after it.
  std::string step = tailFrom(listing, " \n           ****FAILED TO CONVERGE");
  EXPECT_NE(step.find("1\n              HEAD IN LAYER  1 AT END OF TIME STEP  1 IN STRESS "
                      "PERIOD  1\n"),
            std::string::npos);
  EXPECT_NE(step.find("1\n          DRAWDOWN IN LAYER  1 AT END OF TIME STEP  1 IN STRESS "
                      "PERIOD  1\n"),
            std::string::npos);
  // No unit for saving was named, so the default must print without saving.
  EXPECT_EQ(step.find("SAVED ON UNIT"), std::string::npos);
  EXPECT_EQ(step.substr(step.size() - 2), "1\n");
}

TEST(BasicModelRun, BadInputEndsTheListingWithOneMessage) {
  struct Case {
    const char* what;
    std::string bas, oc;
    // Matched against the very end of the listing, so the message must also be the last thing
    // written.
    std::string ending;
  };
  // Constant arrays fit a grid of any size, so the cases can change the dimension record without
  // touching these lines.
  const std::string arrays = "0 1\nCONSTANT 1\n0\nCONSTANT 1.0\n";
  // The listing echoes the rejected line at a width of 80 characters, trailing blanks included.
  std::string badLine = "   PRINT HEED";
  badLine.resize(80, ' ');
  // The dimension record gives layers, rows and columns in that order, so the 0 in "1 2 0 1 4" is
  // the column count. The missing-record case simply ends its input after the arrays.
  const Case cases[] = {
      {"no columns", "T\nT\n1 2 0 1 4\nFREE\n" + arrays + "1 1 1\n", "",
       " ERROR IN THE DIMENSION RECORD, LINE 3 OF UNIT 1 (m.bas):\n"
       " NUMBER OF COLUMNS MUST BE AT LEAST 1; IT IS 0\n"},
      {"multiplier zero", "T\nT\n1 1 1 1 4\nFREE\n" + arrays + "1 1 0.0\n", "",
       " \n TSMULT MUST BE GREATER THAN 0.0\n"},
      {"stress period record missing", "T\nT\n1 1 1 1 4\nFREE\n" + arrays,
       "PERIOD 1 STEP 1\nPRINT BUDGET\n",
       "\n WHILE READING THE RECORD (PERLEN, NUMBER OF TIME STEPS, TSMULT) OF STRESS PERIOD 1\n"},
      {"output-control line that fits no table", "T\nT\n1 1 1 1 4\nFREE\n" + arrays + "1 1 1\n",
       "PERIOD 1 STEP 1\n   PRINT HEED\n",
       " \n ERROR READING OUTPUT CONTROL INPUT DATA:\n " + badLine + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run("basic_bad_input");
    std::string nam = "LIST 6 m.lst\nBAS 1 m.bas\n";
    // An empty `oc` means no entry and no file, so the run falls back to the default output
    // control.
    if (!c.oc.empty()) nam += "OC 12 m.oc\n";
    run.write("m.nam", nam);
    run.write("m.bas", c.bas);
    if (!c.oc.empty()) run.write("m.oc", c.oc);
    EXPECT_EQ(run.run("m.nam"), 1);
    std::string listing = run.read("m.lst");
    // Must stop the test here: with a shorter listing the unsigned subtraction below would wrap
    // and substr would throw.
    ASSERT_GE(listing.size(), c.ending.size());
    EXPECT_EQ(listing.substr(listing.size() - c.ending.size()), c.ending) << listing;
  }
}

}  // namespace
}  // namespace aq
