/*
 * Runs output control on small models and checks the flags it sets for a time step and the text it
 * lists. There are three sources of flags: the default when no output control file is given, the
 * word form with blocks for chosen steps, and the numeric form with records for each step. A test
 * gives the input texts to BasicRun::files, calls prepare(), which reads the opening part of the
 * output control file, and then calls step() in time order, since the file is read forward as
 * steps go by. The Sim keeps flags and the pending block between calls, so the order of the steps
 * matters. Tests call newListing() to take or drop earlier text before comparing what the next
 * step adds.
 */
#include "driver/output_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/basic_model.h"

namespace aq {
namespace {

using testing::BasicModelTest;
using testing::BasicRun;
using testing::stopOf;

// A free-form basic package of `layers` layers of one cell each, with constant arrays.
// Without FREE the records are in fixed columns.
std::string basicOf(int layers, int istrt, const std::string& options = "FREE") {
  // Right-justifies a number in a 10-column field: 5 becomes nine blanks and a 5. The text must
  // not be longer than 10 characters, or the unsigned subtraction wraps to a huge count.
  auto field = [](int v) {
    std::string s = std::to_string(v);
    return std::string(10 - s.size(), ' ') + s;
  };
  std::string ibound, heads;
  // Both arrays are read layer by layer, so each layer needs a record of its own in either text.
  for (int k = 0; k < layers; ++k) {
    ibound += "CONSTANT 1\n";
    heads += "CONSTANT 1.0\n";
  }
  if (options.find("FREE") != std::string::npos) {
    return "T1\nT2\n" + std::to_string(layers) + " 1 1 2 4\n" + options + "\n0 " +
           std::to_string(istrt) + "\n" + ibound + "0.0\n" + heads;
  }
  return "T1\nT2\n" + field(layers) + field(1) + field(1) + field(2) + field(4) + "\n" + options +
         "\n" + field(0) + field(istrt) + "\n" + ibound + "       0.0\n" + heads;
}

struct StepFlags {
  int head, budget, cbc;
};

// Runs output control for one time step.
StepFlags step(BasicRun& r, int period, int stepIndex, int numSteps, int converged = 1) {
  // These four values are the input of outputControlStep. Period and step are matched with the
  // pending block, numSteps tells whether this is the last step of the period, and converged = 0
  // marks a failed step.
  r.sim.periodIndex = period;
  r.sim.stepIndex = stepIndex;
  r.sim.numSteps = numSteps;
  r.sim.converged = converged;
  outputControlStep(r.sim);
  return {r.sim.headOutputFlag, r.sim.budgetPrintFlag, r.sim.ICBCFL};
}

// The four flags of every layer, layer by layer.
std::vector<std::vector<int>> flagsOf(BasicRun& r) {
  // IOFLG holds one flag for all layers, then the next flag, so flag f of layer k is at f * n + k,
  // both counted from 0. With 5 layers, flag 1 of the second layer is at 1 * 5 + 1 = 6. The flags
  // stand in the order print head, print drawdown, save head, save drawdown.
  auto ioflg = r.sim.view(r.sim.arrays.IOFLG);
  const int n = r.sim.numLayers;
  std::vector<std::vector<int>> out(n, std::vector<int>(4));
  for (int k = 0; k < n; ++k) {
    for (int f = 0; f < 4; ++f) out[k][f] = ioflg[f * n + k];
  }
  return out;
}

using OutputControlTest = BasicModelTest;

TEST_F(OutputControlTest, DefaultPrintsAtTheEndOfEachPeriodAndOnFailure) {
  // istrt decides whether drawdown belongs to the default output: with 0 neither its line in the
  // listing nor its print flag appears.
  for (int istrt : {0, 1}) {
    SCOPED_TRACE(istrt);
    BasicRun r;
    r.files(basicOf(2, istrt));
    r.prepare();
    std::string text = r.listing();
    EXPECT_NE(text.find(" \n DEFAULT OUTPUT CONTROL\n THE FOLLOWING OUTPUT COMES AT THE END OF EACH "
                        "STRESS PERIOD:\n TOTAL VOLUMETRIC BUDGET\n           HEAD\n" +
                        std::string(istrt ? "           DRAWDOWN\n" : "")),
              std::string::npos);
    if (!istrt) EXPECT_EQ(text.find("           DRAWDOWN\n"), std::string::npos);
    const std::vector<std::vector<int>> flags(2, {1, istrt, 0, 0});
    EXPECT_EQ(flagsOf(r), flags);

    struct Case {
      int stepIndex, numSteps, converged;
      int expected;
    };
    // Output is due at the last step of a period or when a step fails: step 1 of 3 gives 0, step 3
    // of 3 gives 1, step 2 of 3 without convergence gives 1, and the only step of a period gives
    // 1.
    const Case cases[] = {{1, 3, 1, 0}, {3, 3, 1, 1}, {2, 3, 0, 1}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
      StepFlags f = step(r, 1, c.stepIndex, c.numSteps, c.converged);
      EXPECT_EQ(f.head, c.expected);
      EXPECT_EQ(f.budget, c.expected);
      EXPECT_EQ(f.cbc, 0);
      // The layer flags are set once and stay as they are; the head flag alone says whether a step
      // acts on them.
      EXPECT_EQ(flagsOf(r), flags);
    }
  }
}

TEST_F(OutputControlTest, WordFormBlocksOutOfOrderAreAppliedAtTheNextStep) {
  BasicRun r;
  // The header mixes letter cases and has a blank line, which is passed over. The first block
  // names step 3 of period 1, but the run below gives that period only 2 steps, so the block is
  // still waiting when period 2 begins.
  r.files(basicOf(5, 1),
          "HEAD PRINT FORMAT 4\n"
          "\n"
          "Head Save Unit 30\n"
          "head save format (10G12.4) label\n"
          "DRAWDOWN PRINT FORMAT -3\n"
          "DRAWDOWN SAVE FORMAT '(5F10.3, 1X)'\n"
          "COMPACT BUDGET\n"
          "PERIOD 1 STEP 3\n"
          "   PRINT HEAD 2 5 X 1\n"
          "   SAVE BUDGET\n"
          "period 2,step 2\n"
          "   print drawdown 0\n"
          "   print budget\n");
  r.prepare();
  const OutputControl& oc = r.sim.oc;
  EXPECT_EQ(oc.form, OcForm::Words);
  EXPECT_EQ(oc.headPrintFormat, 4);
  EXPECT_EQ(oc.drawdownPrintFormat, -3);
  EXPECT_EQ(oc.headSaveUnit, 30);
  // Formats are kept at a width of 20 characters: 9 characters and 11 blanks here. The quotes
  // around the drawdown format let it contain a blank.
  EXPECT_EQ(oc.headSaveFormat, "(10G12.4)           ");
  EXPECT_EQ(oc.headSaveLabel, 1);
  EXPECT_EQ(oc.drawdownSaveFormat, "(5F10.3, 1X)        ");
  EXPECT_EQ(oc.drawdownSaveLabel, 0);
  // COMPACT BUDGET sets mode 2, and this is the value the cell-by-cell flag takes at a step that
  // saves the budget.
  EXPECT_EQ(oc.budgetSaveMode, 2);
  // Preparation stops after the first PERIOD line. The lines of the block itself are read only
  // when the block is applied.
  EXPECT_EQ(oc.ocPeriod, 1);
  EXPECT_EQ(oc.ocStep, 3);
  std::string text = r.newListing();
  EXPECT_NE(text.find(" \n OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS "
                      "DESIRED\n"
                      " HEADS WILL BE SAVED WITH FORMAT: (10G12.4)           \n"
                      " SAVED HEADS WILL BE LABELED\n"
                      " DRAWDOWN WILL BE SAVED WITH FORMAT: (5F10.3, 1X)        \n"
                      " COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN\n"
                      " HEAD PRINT FORMAT CODE IS   4    DRAWDOWN PRINT FORMAT CODE IS  -3\n"
                      " HEADS WILL BE SAVED ON UNIT  30    DRAWDOWNS WILL BE SAVED ON UNIT   0\n"),
            std::string::npos)
      << text;

  StepFlags f = step(r, 1, 1, 2);
  EXPECT_EQ(f.head + f.budget + f.cbc, 0);
  EXPECT_EQ(r.newListing(), " \n NO OUTPUT CONTROL FOR STRESS PERIOD  1   TIME STEP  1\n");
  // The last step of the period still prints the budget.
  f = step(r, 1, 2, 2);
  EXPECT_EQ(f.head, 0);
  EXPECT_EQ(f.budget, 1);
  EXPECT_EQ(r.newListing(), " \n NO OUTPUT CONTROL FOR STRESS PERIOD  1   TIME STEP  2\n");

  // The waiting block for period 1, step 3 is now in the past, so it is applied here with a
  // warning instead of being dropped. The X ends its layer list, which leaves layers 2 and 5 on
  // and layer 1 off.
  f = step(r, 2, 1, 2);
  EXPECT_EQ(f.head, 1);
  EXPECT_EQ(f.budget, 0);
  EXPECT_EQ(f.cbc, 2);
  EXPECT_EQ(flagsOf(r), (std::vector<std::vector<int>>{
                            {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}));
  EXPECT_EQ(r.newListing(),
            " \n OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT TIME STEP\n"
            " OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER\n"
            " OUTPUT CONTROL STRESS PERIOD  1   TIME STEP  3\n"
            " MODEL STRESS PERIOD  2   TIME STEP  1\n"
            " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP\n"
            " \n OUTPUT CONTROL FOR STRESS PERIOD  2   TIME STEP  1\n"
            "    PRINT HEAD FOR LAYERS:   2  5\n"
            "    SAVE BUDGET\n");
  // Applying a block reads on to the next PERIOD line, so the block for this step is already
  // waiting.
  EXPECT_EQ(oc.ocPeriod, 2);
  EXPECT_EQ(oc.ocStep, 2);

  // The flags of the previous block do not carry over.
  f = step(r, 2, 2, 2);
  // The head flag covers drawdown as well, so it is 1 although this block prints only drawdown.
  // The 0 after "print drawdown" is not a layer number; it ends an empty list, which means all
  // layers.
  EXPECT_EQ(f.head, 1);
  EXPECT_EQ(f.budget, 1);
  EXPECT_EQ(f.cbc, 0);
  EXPECT_EQ(flagsOf(r), std::vector<std::vector<int>>(5, {0, 1, 0, 0}));
  EXPECT_EQ(r.newListing(),
            " \n OUTPUT CONTROL FOR STRESS PERIOD  2   TIME STEP  2\n"
            "    PRINT DRAWDOWN FOR ALL LAYERS\n"
            "    PRINT BUDGET\n");
  // The end of the file leaves 9999 for period and step, which the steps run here do not reach.
  EXPECT_EQ(oc.ocPeriod, 9999);
  EXPECT_EQ(oc.ocStep, 9999);

  // Past the end of the file there is no more output control, but a failed step is budgeted.
  f = step(r, 3, 1, 5, 0);
  EXPECT_EQ(f.head, 0);
  EXPECT_EQ(f.budget, 1);
  EXPECT_EQ(r.newListing(), " \n NO OUTPUT CONTROL FOR STRESS PERIOD  3   TIME STEP  1\n");
}

TEST_F(OutputControlTest, LayerListsEndAtTheFirstWordThatIsNotALayer) {
  struct Case {
    const char* line;
    int flag;
    std::vector<int> layers;  // empty: all 17
    const char* listing;
  };
  // A list stops at the first item that is not a whole number from 1 to 17, and later items are
  // not looked at: in "3 18 4", 18 is out of range, so layer 4 stays off. If nothing was taken
  // before the stop, as with "0 3" or "2.0", all layers are meant. Seventeen layers are enough to
  // make the listing wrap, which it does after 15 numbers.
  const Case cases[] = {
      {"PRINT HEAD 2 5 X 1", 1, {2, 5}, "    PRINT HEAD FOR LAYERS:   2  5\n"},
      {"PRINT HEAD 0 3", 1, {}, "    PRINT HEAD FOR ALL LAYERS\n"},
      {"print head", 1, {}, "    PRINT HEAD FOR ALL LAYERS\n"},
      {"PRINT HEAD 2.0", 1, {}, "    PRINT HEAD FOR ALL LAYERS\n"},
      {"SAVE DRAWDOWN 3 18 4", 4, {3}, "    SAVE DRAWDOWN FOR LAYERS:   3\n"},
      {"save head,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,17", 3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17},
       "    SAVE HEAD FOR LAYERS:   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15\n  17\n"},
      {"PRINT DRAWDOWN 17 17", 2, {17, 17}, "    PRINT DRAWDOWN FOR LAYERS:  17 17\n"},
  };
  std::string oc = "HEAD SAVE UNIT 30\n";
  int stepIndex = 0;
  for (const Case& c : cases) {
    // Each case becomes a block for its own step, numbered from 1, so the loop below reaches the
    // blocks in the order they are written.
    oc += "PERIOD 1 STEP " + std::to_string(++stepIndex) + "\n" + c.line + "\n";
  }
  BasicRun r;
  r.files(basicOf(17, 1), oc);
  r.prepare();
  r.newListing();
  stepIndex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StepFlags f = step(r, 1, ++stepIndex, 10);
    EXPECT_EQ(f.head, 1);
    std::vector<int> on(17, c.layers.empty() ? 1 : 0);
    // Layers are numbered from 1 in the input. The repeated 17 sets the same entry twice, though
    // the listing shows both.
    for (int k : c.layers) on[k - 1] = 1;
    auto flags = flagsOf(r);
    for (int k = 0; k < 17; ++k) {
      for (int fl = 1; fl <= 4; ++fl) {
        // Only the column of the case's own flag may be on; the other three must be 0 in each
        // layer, which also shows that the block before left nothing behind.
        EXPECT_EQ(flags[k][fl - 1], fl == c.flag ? on[k] : 0) << "layer " << k + 1;
      }
    }
    std::string text = r.newListing();
    // The search starts at the end of the heading, so the line about layers must come straight
    // after it. The two blanks suit step numbers of one digit.
    EXPECT_NE(text.find(std::string("   TIME STEP  ") + std::to_string(stepIndex) + "\n" +
                        c.listing),
              std::string::npos)
        << text;
  }
}

TEST_F(OutputControlTest, WordFormWithoutBlocksGivesNoOutput) {
  BasicRun r;
  r.files(basicOf(1, 0), "COMPACT\nHEAD SAVE UNIT 30\n");
  r.prepare();
  // With header lines only, preparation runs to the end of the file, so the end mark is set before
  // the first step.
  EXPECT_EQ(r.sim.oc.ocPeriod, 9999);
  EXPECT_EQ(r.sim.oc.headSaveUnit, 30);
  StepFlags f = step(r, 1, 1, 2);
  EXPECT_EQ(f.head + f.budget + f.cbc, 0);
}

TEST_F(OutputControlTest, NumericFormReadsFlagsEveryStep) {
  // Builds one record of four right-justified 10-column fields, because without FREE the numbers
  // are read by column.
  auto rec = [](int a, int b, int c, int d) {
    auto f = [](int v) {
      std::string s = std::to_string(v);
      return std::string(10 - s.size(), ' ') + s;
    };
    return f(a) + f(b) + f(c) + f(d) + "\n";
  };
  BasicRun r;
  // The first record holds the two print formats and the two save units. After that, each step has
  // a record whose first number says where the layer flags come from: -1 reuses them, 0 reads one
  // record for all layers, and a positive number reads one record for each layer. The other three
  // numbers are the head, budget and cell-by-cell flags of the step.
  r.files(basicOf(3, 1, ""), rec(4, 5, 30, 0) + rec(-1, 0, 0, 0) + rec(0, 1, 0, 7) +
                                 rec(1, 0, 1, 0) + rec(-1, 0, 0, 0) + rec(2, 0, 0, 0) +
                                 rec(1, 1, 0, 0) + rec(0, 0, 1, 0) + rec(0, 0, 0, 1));
  r.prepare();
  EXPECT_EQ(r.sim.oc.form, OcForm::Numeric);
  EXPECT_EQ(r.sim.oc.headPrintFormat, 4);
  EXPECT_EQ(r.sim.oc.drawdownPrintFormat, 5);
  EXPECT_EQ(r.sim.oc.headSaveUnit, 30);
  // The numeric form has no block to wait for, so the period is -1 rather than a real one.
  EXPECT_EQ(r.sim.oc.ocPeriod, -1);
  EXPECT_NE(r.newListing().find(
                " \n OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP\n"
                " HEAD PRINT FORMAT CODE IS   4    DRAWDOWN PRINT FORMAT CODE IS   5\n"
                " HEADS WILL BE SAVED ON UNIT  30    DRAWDOWNS WILL BE SAVED ON UNIT   0\n"),
            std::string::npos);

  // Reusing flags before any were read finds them all off.
  StepFlags f = step(r, 1, 1, 3);
  EXPECT_EQ(f.head + f.budget + f.cbc, 0);
  EXPECT_EQ(flagsOf(r), std::vector<std::vector<int>>(3, {0, 0, 0, 0}));
  EXPECT_EQ(r.newListing(),
            " \n HEAD/DRAWDOWN PRINTOUT FLAG = 0     TOTAL BUDGET PRINTOUT FLAG = 0\n"
            " CELL-BY-CELL FLOW TERM FLAG = 0\n"
            " REUSING PREVIOUS VALUES OF IOFLG\n");

  // One record for all layers; a nonzero cell-by-cell flag becomes the save mode.
  f = step(r, 1, 2, 3);
  EXPECT_EQ(f.head, 1);
  EXPECT_EQ(f.budget, 0);
  // The listing shows the 7 as it was read, while the flag in the Sim becomes 1, the save mode
  // without COMPACT.
  EXPECT_EQ(f.cbc, 1);
  EXPECT_EQ(flagsOf(r), std::vector<std::vector<int>>(3, {1, 0, 1, 0}));
  EXPECT_EQ(r.newListing(),
            " \n HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 0\n"
            " CELL-BY-CELL FLOW TERM FLAG = 7\n"
            " \n OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:\n"
            "   HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
            " PRINTOUT  PRINTOUT  SAVE    SAVE\n"
            " ----------------------------------\n"
            "     1         0       1       0\n");

  // Reuse keeps the flags; the last step of the period forces the budget.
  f = step(r, 1, 3, 3);
  // Only the layer flags are reused; the head flag comes from the step's own record, which has 0.
  EXPECT_EQ(f.head, 0);
  EXPECT_EQ(f.budget, 1);
  EXPECT_EQ(flagsOf(r), std::vector<std::vector<int>>(3, {1, 0, 1, 0}));
  r.newListing();

  // One record per layer; a step that did not converge forces the budget.
  f = step(r, 2, 1, 3, 0);
  EXPECT_EQ(f.budget, 1);
  EXPECT_EQ(flagsOf(r), (std::vector<std::vector<int>>{{1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
  EXPECT_EQ(r.newListing(),
            " \n HEAD/DRAWDOWN PRINTOUT FLAG = 0     TOTAL BUDGET PRINTOUT FLAG = 0\n"
            " CELL-BY-CELL FLOW TERM FLAG = 0\n"
            " \n OUTPUT FLAGS FOR EACH LAYER:\n"
            "          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
            " LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE\n"
            " -----------------------------------------\n"
            "    1       1         1       0       0\n"
            "    2       0         0       1       0\n"
            "    3       0         0       0       1\n");

  // The end of the file in the numeric form stops the run, naming the unit and the step.
  auto stop = stopOf([&] { step(r, 2, 2, 3); });
  ASSERT_TRUE(stop.has_value());
  EXPECT_NE(stop->message.find("UNIT 12 (m.oc)"), std::string::npos) << stop->message;
  EXPECT_NE(stop->message.find("STRESS PERIOD 2, TIME STEP 2"), std::string::npos)
      << stop->message;
}

// In free form a null value or a slash leaves its flag as the last record set it: a requested
// save is kept, not switched off.
TEST_F(OutputControlTest, NumericFreeFormNullsAndSlashKeepTheFlags) {
  BasicRun r;
  // In "2* 0 /", 2* skips two values, 0 goes to the third and the slash keeps the fourth, so {1,
  // 0, 1, 0} becomes {1, 0, 0, 0}. In step 3, "0 3*" changes only the first number and asks for
  // one record. "1* 1 /" then starts from layer 1's flags, giving {1, 1, 0, 0}, which is copied to
  // both layers.
  r.files(basicOf(2, 1),
          "0 0 30 0\n"
          "1 1 0 1\n1 0 1 0\n0 1 0 1\n"  // step 1: flags of each layer
          "/\n2* 0 /\n/\n"                 // step 2: all kept, layer 1 loses its head save
          "0 3*\n1* 1 /\n");               // step 3: one record for all layers, from layer 1
  r.prepare();
  r.newListing();
  struct Expected {
    StepFlags flags;
    std::vector<std::vector<int>> ioflg;
  };
  const Expected steps[] = {
      {{1, 0, 1}, {{1, 0, 1, 0}, {0, 1, 0, 1}}},
      {{1, 0, 1}, {{1, 0, 0, 0}, {0, 1, 0, 1}}},
      {{1, 0, 1}, {{1, 1, 0, 0}, {1, 1, 0, 0}}},
  };
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE("step " + std::to_string(s));
    const Expected& e = steps[s - 1];
    // With 5 steps in the period none of these three is the last, so the budget flag shows what
    // was read and is not forced on.
    const StepFlags f = step(r, 1, s, 5);
    EXPECT_EQ(f.head, e.flags.head);
    EXPECT_EQ(f.budget, e.flags.budget);
    EXPECT_EQ(f.cbc, e.flags.cbc);
    EXPECT_EQ(flagsOf(r), e.ioflg);
  }
}

TEST_F(OutputControlTest, NumericCrossSectionReadsOneRecord) {
  BasicRun r;
  // The model has 2 layers but is a cross section, so one IBOUND record and one head record serve
  // for it. The flag record starts with 3, which would otherwise ask for a record for each layer;
  // here a single record follows and is enough.
  r.files("T1\nT2\n2 1 3 1 4\nFREE XSECTION\n0 1\nCONSTANT 1\n0.0\nCONSTANT 1.0\n",
          "0 0 0 0\n3 1 1 0\n0 1 1 0\n");
  r.prepare();
  r.newListing();
  StepFlags f = step(r, 1, 1, 1);
  EXPECT_EQ(f.head, 1);
  EXPECT_EQ(flagsOf(r)[0], (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(r.newListing(),
            " \n HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 1\n"
            " CELL-BY-CELL FLOW TERM FLAG = 0\n"
            " \n OUTPUT FLAGS FOR CROSS SECTION:\n"
            "          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
            "        PRINTOUT  PRINTOUT  SAVE    SAVE\n"
            " -----------------------------------------\n"
            "            0         1       1       0\n");
}

// A save must be in the form its file was opened for, or no reader could use the file; the
// form is checked when output control names the unit, before any step is saved.
TEST_F(OutputControlTest, SaveFormMustMatchTheFormOfTheFile) {
  struct Case {
    const char* what;
    std::string oc;
    std::string message;  // empty: accepted
  };
  // Unit 30 is a text file and unit 31 a binary one, so each kind of mismatch can be produced.
  const std::string files = "DATA 30 h.txt\nDATA(BINARY) 31 h.bin\n";
  // A save is binary unless a SAVE FORMAT line was given, so saves in the numeric form are binary
  // here. The case with the format before the unit shows that the check does not depend on the
  // order of the header lines, nor on a block following them. A save unit of 0 is not checked.
  const Case cases[] = {
      {"numeric form, binary heads on a text file", "0 0 30 0\n",
       " HEADS ARE SAVED IN BINARY FORM ON UNIT  30, BUT FILE h.txt IS OPENED FOR FORMATTED "
       "RECORDS IN THE NAME FILE"},
      {"numeric form, binary drawdowns on a text file", "0 0 31 30\n",
       " DRAWDOWNS ARE SAVED IN BINARY FORM ON UNIT  30, BUT FILE h.txt IS OPENED FOR FORMATTED "
       "RECORDS IN THE NAME FILE"},
      {"word form, formatted heads on a binary file",
       "HEAD SAVE UNIT 31\nHEAD SAVE FORMAT (10G12.4)\nPERIOD 1 STEP 1\n",
       " HEADS ARE SAVED IN FORMATTED FORM ON UNIT  31, BUT FILE h.bin IS OPENED FOR BINARY "
       "RECORDS IN THE NAME FILE"},
      {"word form, format before the unit, no block",
       "DRAWDOWN SAVE FORMAT (5F8.2)\nDRAWDOWN SAVE UNIT 31\n",
       " DRAWDOWNS ARE SAVED IN FORMATTED FORM ON UNIT  31, BUT FILE h.bin IS OPENED FOR BINARY "
       "RECORDS IN THE NAME FILE"},
      {"word form, binary heads on the listing", "HEAD SAVE UNIT 6\nPERIOD 1 STEP 1\n",
       " HEADS ARE SAVED IN BINARY FORM ON UNIT   6, BUT FILE m.lst IS OPENED FOR FORMATTED "
       "RECORDS IN THE NAME FILE"},
      {"forms that match",
       "HEAD SAVE UNIT 31\nDRAWDOWN SAVE UNIT 30\nDRAWDOWN SAVE FORMAT (5F8.2)\nPERIOD 1 STEP 1\n",
       ""},
      {"formatted heads on the listing", "HEAD SAVE UNIT 6\nHEAD SAVE FORMAT (5F8.2)\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicRun r;
    r.files(basicOf(2, 1), c.oc, files);
    // No step is run: the mismatch must already show while output control is being prepared.
    auto stop = stopOf([&] { r.prepare(); });
    if (c.message.empty()) {
      EXPECT_FALSE(stop.has_value()) << stop->message;
      continue;
    }
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->message, c.message);
    EXPECT_EQ(stop->unit, r.sim.listUnit);
  }
}

TEST_F(OutputControlTest, LinesThatFitNoTableStopTheRun) {
  struct Case {
    const char* what;
    std::string oc;
    std::string message;
  };
  // The offending line is repeated in capitals and padded to 80 columns, so "head save file 3" is
  // expected as "HEAD SAVE FILE 3" with blanks after it.
  auto bad = [](std::string line) {
    line.resize(80, ' ');
    return " \n ERROR READING OUTPUT CONTROL INPUT DATA:\n " + line;
  };
  // Header and block lines have separate sets of words: HEAD PRINT FORMAT is valid before the
  // first PERIOD line and refused inside a block, and PRINT HEAD is the reverse.
  const Case cases[] = {
      {"block line", "PERIOD 1 STEP 1\nPRINT HEED\n", bad("PRINT HEED")},
      {"unknown first word in a block", "PERIOD 1 STEP 1\nHEAD PRINT FORMAT 3\n",
       bad("HEAD PRINT FORMAT 3")},
      {"HEAD PRINT without FORMAT", "HEAD PRINT 3\nPERIOD 1 STEP 1\n", bad("HEAD PRINT 3")},
      {"HEAD SAVE without UNIT", "head save file 3\n", bad("HEAD SAVE FILE 3")},
      {"block line in the header", "DRAWDOWN SAVE UNIT 3\nPRINT HEAD\n", bad("PRINT HEAD")},
      {"PERIOD without STEP", "COMPACT\nPERIOD 1 TIME 2\n", bad("PERIOD 1 TIME 2")},
      {"PERIOD without STEP between blocks", "PERIOD 1 STEP 1\nPRINT BUDGET\nPERIOD 2\n",
       bad("PERIOD 2")},
      {"number that is not an integer", "PERIOD 1 STEP 1.5\n",
       " \n FILE UNIT  12 : ERROR CONVERTING \"1.5\" TO AN INTEGER IN LINE:\n PERIOD 1 STEP 1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicRun r;
    r.files(basicOf(2, 0), c.oc);
    // Mistakes in the header stop prepare(), while those inside a block or in the following PERIOD
    // line appear only when step() reads them, so both calls are covered.
    auto stop = stopOf([&] {
      r.prepare();
      step(r, 1, 1, 1);
    });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(stop->unit, r.sim.listUnit);
  }
}

TEST_F(OutputControlTest, NumericRecordsThatDoNotFitStopNamingTheRecord) {
  struct Case {
    const char* what;
    std::string oc;
    // A piece that must occur somewhere in the message, enough to tell which record was being
    // read.
    std::string part;
  };
  // Blank columns count as 0, so a record with only its first field filled is complete. In the
  // last case the leading 1 asks for a record for each layer, and the file ends before the one for
  // layer 1.
  const Case cases[] = {
      {"bad first record", "       1.5\n", "OUTPUT CONTROL RECORD 1"},
      {"bad flag record", "         0\n         0         x\n", "OUTPUT CONTROL FLAGS"},
      {"flag record missing", "         0\n", "END OF FILE ON UNIT 12 (m.oc)"},
      {"layer record missing", "         0\n         1         1\n", "IOFLG) OF LAYER 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicRun r;
    r.files(basicOf(2, 0, ""), c.oc);
    auto stop = stopOf([&] {
      r.prepare();
      step(r, 1, 1, 1);
    });
    ASSERT_TRUE(stop.has_value());
    EXPECT_NE(stop->message.find(c.part), std::string::npos) << stop->message;
  }
}

}  // namespace
}  // namespace aq
