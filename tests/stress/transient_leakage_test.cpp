// Transient leakage at the level of its stages: the coefficients of a bed that equilibrates at
// once, the cells it leaves out, the head it sees in a lower layer with a top, the budget with
// its entries, records and listing, the restart record read back bit for bit, refused when it
// belongs to another model and never reported as created when cut short, and the input it
// refuses.
#include "stress/transient_leakage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "common/budget_records.h"
#include "common/input_fields.h"
#include "common/scratch_files.h"
#include "io/layout.h"
#include "stress/stress_fixture.h"

namespace aq {
namespace {

using testing::i10;
using testing::StressModel;

constexpr int kTlkUnit = 40, kSaveUnit = 60, kReadUnit = 61, kBudgetUnit = 62;

std::string leakageInput(int terms, int save, int read, double storage = 1e-4,
                         const std::string& above = " 1", int budgetFlag = 0) {
  return i10(1) + i10(budgetFlag) + i10(terms) + i10(save) + i10(read) + "\n" + above +
         "\nCONSTANT 0.01\nCONSTANT 5.0\nCONSTANT " + std::to_string(storage) + "\n";
}

// Two layers of one row of `cols` unit cells with a bed between them, read and prepared, with
// binary files on the restart save and budget units.
struct LeakageModel {
  StressModel m;
  LayerTable layers;
  TransientLeakage tlk;
  std::string saveFile, budgetFile;

  LeakageModel(const std::string& name, const std::string& input, int cols = 1,
               const std::string& restart = "")
      : m(2, 1, cols, "tlk_" + name) {
    layers.setType(1, 0);
    layers.setType(2, 0);
    m.input(kTLK, kTlkUnit, input);
    saveFile = m.binaryOutput(kSaveUnit);
    budgetFile = m.binaryOutput(kBudgetUnit);
    if (!restart.empty()) {
      m.sim.units.open(kReadUnit, restart, FileForm::Unformatted, FileAccess::Sequential, 0,
                       FileStatus::Old);
    }
    tlkAllocate(m.sim, tlk, false);
    m.createPool();
  }
  void prepare() {
    tlkReadPrepare(m.sim, tlk);
    tlkBedConductances(m.sim, tlk);
  }
  float at(const PoolArray<float>& a, std::size_t n = 0) { return m.sim.view(a)[n]; }
};

// Kv 0.01, b 5, Ss 1E-4: D = Kv / (b b Ss) = 4 and CA = Kv A / b = 0.002 for unit cells.
TEST(TransientLeakage, BedThatEquilibratesAtOnceIsAPlainConductance) {
  LeakageModel lm("instant", leakageInput(3, 0, 0));
  lm.prepare();
  EXPECT_FLOAT_EQ(lm.at(lm.tlk.confiningRate), 4.0f);
  EXPECT_FLOAT_EQ(lm.at(lm.tlk.confiningConductance), 0.002f);
  lm.m.sim.DELT = 251;  // D DELT = 1004
  lm.m.head(1, 1, 1) = 3;
  tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
  const float ca = lm.at(lm.tlk.confiningConductance);
  EXPECT_EQ(lm.at(lm.tlk.coefSelf), -ca);
  EXPECT_EQ(lm.at(lm.tlk.coefCross), ca);
  EXPECT_EQ(lm.at(lm.tlk.rhsUpper), 0.0f);
  EXPECT_EQ(lm.at(lm.tlk.rhsLower), 0.0f);
  for (float h : lm.m.sim.view(lm.tlk.upperHistory)) EXPECT_EQ(h, 0.0f);
  tlkFormulate(lm.m.sim, lm.tlk, lm.layers);
  EXPECT_EQ(lm.m.lower(1, 1, 1), ca);
  EXPECT_EQ(lm.m.hcof(1, 1, 1), 0.0f);
}

// Cells above and below both held at constant heads, or one of them inactive, have no bed.
TEST(TransientLeakage, BedBetweenCellsThatCannotExchangeIsLeftOut) {
  LeakageModel lm("left_out", leakageInput(3, 0, 0), 3);
  lm.prepare();
  lm.m.ibound(1, 1, 1) = -1;
  lm.m.ibound(2, 1, 1) = -1;
  lm.m.ibound(2, 1, 2) = 0;
  lm.m.right(1, 1, 1) = 0;
  for (int j = 1; j <= 3; ++j) lm.m.lower(1, 1, j) = 7;
  tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
  tlkFormulate(lm.m.sim, lm.tlk, lm.layers);
  for (std::size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(lm.at(lm.tlk.coefSelf, n), 0.0f);
    EXPECT_EQ(lm.at(lm.tlk.coefCross, n), 0.0f);
  }
  EXPECT_EQ(lm.m.lower(1, 1, 1), 0.0f);  // the connection is removed
  EXPECT_EQ(lm.m.lower(1, 1, 2), 0.0f);
  EXPECT_GT(lm.m.lower(1, 1, 3), 0.0f);  // the third bed cell joins its cells
  EXPECT_EQ(lm.m.hcof(1, 1, 1), 0.0f);
  EXPECT_EQ(lm.m.hcof(2, 1, 2), 0.0f);
}

// A lower layer with a top whose head lies below the top: the bed sees the top, and the lower
// cell's equation gains (top - h) (P + Q).
struct TopCase {
  float p, q, s, lowerRhs;
};
TopCase stepWithLowerHead(const std::string& name, double lowerHead) {
  StressModel m(2, 1, 1, "tlk_top_" + name);
  LayerTable layers;
  layers.setType(1, 0);
  layers.setType(2, 2);
  layers.cellTop = m.sim.pool.reserve<float>(1);
  TransientLeakage tlk;
  m.input(kTLK, kTlkUnit, leakageInput(3, 0, 0));
  tlkAllocate(m.sim, tlk, false);
  m.createPool();
  m.sim.view(layers.cellTop)[0] = 4;
  tlkReadPrepare(m.sim, tlk);
  tlkBedConductances(m.sim, tlk);
  m.head(1, 1, 1) = 6;
  m.head(2, 1, 1) = lowerHead;
  m.sim.DELT = 0.5f;
  tlkAdvance(m.sim, tlk, layers);
  tlkFormulate(m.sim, tlk, layers);
  return {m.sim.view(tlk.coefSelf)[0], m.sim.view(tlk.coefCross)[0], m.sim.view(tlk.rhsLower)[0],
          m.rhs(2, 1, 1)};
}

TEST(TransientLeakage, LowerHeadBelowItsTopCountsAsTheTop) {
  const TopCase atTop = stepWithLowerHead("at", 4), below = stepWithLowerHead("below", 1);
  EXPECT_EQ(below.p, atTop.p);
  EXPECT_EQ(below.q, atTop.q);
  EXPECT_EQ(below.s, atTop.s);
  EXPECT_EQ(atTop.lowerRhs, -atTop.s);
  EXPECT_FLOAT_EQ(below.lowerRhs, -below.s - (4 - 1) * (below.p + below.q));
}

TEST(TransientLeakage, RestartRecordIsReadBackBitForBit) {
  LeakageModel first("restart_first", leakageInput(3, kSaveUnit, 0), 2);
  const std::string name = first.saveFile;
  first.prepare();
  first.m.head(1, 1, 1) = 2;
  first.m.head(2, 1, 2) = -3;
  for (float delt : {0.5f, 0.75f, 1.0f}) {
    first.m.sim.DELT = delt;
    tlkAdvance(first.m.sim, first.tlk, first.layers);
  }
  tlkWriteRestart(first.m.sim, first.tlk);
  EXPECT_NE(first.m.listing().find("A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=   2.250000"),
            std::string::npos);

  // The file as another program reads it: one record of 8 + 2 cells x (2 x 3 + 4) x 4 = 88
  // bytes, its 4-byte header 88 x 4 + 3 and its trailer (88 + 4) x 4 + 1 = 369 in two bytes,
  // holding previousDelt, tlkTime and the histories of the upper layer, the lower layer's
  // pair, the lower layer and the upper layer's pair, each term a slice over the bed cells.
  const std::string bytes = testing::fileText(name);
  ASSERT_EQ(bytes.size(), 1u + 4 + 88 + 2);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\xFD\x63\x01\x00\x00", 5));
  EXPECT_EQ(bytes.substr(93), std::string("\x01\x71", 2));
  std::vector<float> record(22);
  std::memcpy(record.data(), bytes.data() + 5, 88);
  std::vector<float> expected = {first.tlk.previousDelt, first.tlk.tlkTime};
  for (auto history : {&TransientLeakage::upperHistory, &TransientLeakage::lowerPairHistory,
                       &TransientLeakage::lowerHistory, &TransientLeakage::upperPairHistory}) {
    auto v = first.m.sim.view(first.tlk.*history);
    expected.insert(expected.end(), v.begin(), v.end());
  }
  EXPECT_EQ(record, expected);
  EXPECT_EQ(record[0], 1.0f);  // the last step's length
  EXPECT_EQ(record[1], 2.25f);

  LeakageModel second("restart_second", leakageInput(3, 0, kReadUnit), 2, name);
  second.prepare();
  EXPECT_EQ(second.tlk.tlkTime, 2.25f);
  EXPECT_EQ(second.tlk.previousDelt, 1.0f);
  for (auto history : {&TransientLeakage::upperHistory, &TransientLeakage::lowerHistory,
                       &TransientLeakage::upperPairHistory, &TransientLeakage::lowerPairHistory}) {
    auto a = first.m.sim.view(first.tlk.*history), b = second.m.sim.view(second.tlk.*history);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](float v) { return v != 0; }));
  }

  // A model with other series terms needs a record of another length.
  LeakageModel other("restart_other", leakageInput(2, 0, kReadUnit), 2, name);
  std::string message = testing::stopMessage([&] { other.prepare(); });
  EXPECT_NE(message.find("IT IS NOT A RESTART RECORD OF THIS MODEL"), std::string::npos) << message;
  EXPECT_NE(message.find(" 2 SERIES TERMS"), std::string::npos) << message;
  EXPECT_NE(message.find("\n THE RECORD FITS THESE CELLS WITH 3 SERIES TERMS"), std::string::npos)
      << message;

  // Nor one of another grid or other units: the message says which count the record fits.
  LeakageModel wider("restart_wider", leakageInput(3, 0, kReadUnit), 4, name);
  message = testing::stopMessage([&] { wider.prepare(); });
  EXPECT_NE(message.find("\n THE RECORD FITS           2 BED CELLS WITH 3 SERIES TERMS"),
            std::string::npos)
      << message;
  LeakageModel single("restart_single", leakageInput(3, 0, kReadUnit), 1, name);
  message = testing::stopMessage([&] { single.prepare(); });
  EXPECT_NE(message.find("\n THE RECORD FITS   2 CONFINING UNITS OF THIS GRID WITH 3 SERIES TERMS"),
            std::string::npos)
      << message;

  // A record cut short is refused too.
  const std::string whole = testing::fileText(name);
  const std::string cut = name + ".cut";
  testing::writeFile(cut, whole.substr(0, whole.size() / 2));
  LeakageModel truncated("restart_truncated", leakageInput(3, 0, kReadUnit), 2, cut);
  message = testing::stopMessage([&] { truncated.prepare(); });
  EXPECT_NE(message.find("UNIT 61"), std::string::npos) << message;
  EXPECT_NE(message.find("\n TLK INPUT: ERROR IN THE RESTART RECORD"), std::string::npos) << message;
}

// The budget file of a model: its records read back after flushing the writer.
std::vector<testing::BudgetRecord> budgetRecords(LeakageModel& lm, const std::string& name) {
  lm.m.sim.units.at(kBudgetUnit).flush();
  return testing::readBudgetRecords(name, static_cast<std::size_t>(lm.m.sim.numCells));
}

// A step of 251 (D DELT = 1004) makes the bed a plain conductance CA = 0.002: it stores
// nothing, and a constant-head cell on either side exchanges CA (h2 - h1) with the cell on the
// other side. Column 2's constant-head upper cell gives 4 CA to the lower aquifer (leakage in),
// column 3's constant-head lower cell takes 2 CA from the upper one (leakage out).
TEST(TransientLeakage, BudgetOfAPlainBedCountsConstantHeadLeakageBySide) {
  LeakageModel lm("budget_plain", leakageInput(3, 0, 0, 1e-4, " 1", kBudgetUnit), 3);
  const std::string name = lm.budgetFile;
  lm.prepare();
  const double heads[3][2] = {{10, 10}, {5, 1}, {5, 3}};
  for (int j = 1; j <= 3; ++j) {
    lm.m.head(1, 1, j) = heads[j - 1][0];
    lm.m.head(2, 1, j) = heads[j - 1][1];
  }
  lm.m.ibound(1, 1, 2) = -1;
  lm.m.ibound(2, 1, 3) = -1;
  lm.m.sim.DELT = 251;
  tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
  tlkFormulate(lm.m.sim, lm.tlk, lm.layers);
  lm.m.sim.ICBCFL = 1;
  lm.m.sim.budget.nextEntry = 1;
  tlkBudget(lm.m.sim, lm.tlk, lm.layers);

  const float ca = 0.002f;
  const BudgetTable& table = lm.m.sim.budget;
  EXPECT_EQ(table.names[1], "    C.B. STORAGE");
  EXPECT_EQ(table.names[2], "    C.H. LEAKAGE");
  EXPECT_EQ(table.nextEntry, 3);
  EXPECT_EQ(table.entries[1].rateIn, 0.0f);
  EXPECT_EQ(table.entries[1].rateOut, 0.0f);
  EXPECT_FLOAT_EQ(table.entries[2].rateIn, 4 * ca);
  EXPECT_FLOAT_EQ(table.entries[2].rateOut, 2 * ca);
  EXPECT_FLOAT_EQ(table.entries[2].cumulativeIn, 4 * ca * 251);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(lm.m.lower(1, 1, j), 0.0f) << "column " << j;

  const std::vector<testing::BudgetRecord> records = budgetRecords(lm, name);
  ASSERT_EQ(records.size(), 3u);
  const char* labels[] = {"    C.B. STORAGE", "     FLOW IN TOP", "    FLOW IN BASE"};
  const std::vector<float> expected[] = {
      {0, 0, 0, 0, 0, 0}, {0, 4 * ca, 2 * ca, 0, 0, 0}, {0, -4 * ca, -2 * ca, 0, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(labels[r]);
    EXPECT_EQ(records[r].label, labels[r]);
    EXPECT_EQ(records[r].layerCount, 2);
    ASSERT_EQ(records[r].values.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) EXPECT_NEAR(records[r].values[n], expected[r][n], 1e-9) << n;
  }
}

// A bed at rest at head 0 whose aquifers rise by 10 over a step long enough for it to fill
// (D DELT = 2): the bed takes in Ss b A x 10 = 0.005 (to the accuracy of the series), half
// through its top and half through its base, all of it storage out.
TEST(TransientLeakage, BedFillingFromRestIsStorageOut) {
  for (int terms : {2, 3, 4, 5}) {
    SCOPED_TRACE(terms);
    LeakageModel lm("budget_filling_" + std::to_string(terms),
                    leakageInput(terms, 0, 0, 1e-4, " 1", kBudgetUnit));
    const std::string name = lm.budgetFile;
    lm.prepare();
    lm.m.sim.DELT = 0.5f;
    tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
    lm.m.head(1, 1, 1) = lm.m.head(2, 1, 1) = 10;  // as the solver leaves them
    lm.m.sim.ICBCFL = 1;
    lm.m.sim.budget.nextEntry = 1;
    tlkBudget(lm.m.sim, lm.tlk, lm.layers);
    const BudgetEntry& storage = lm.m.sim.budget.entries[1];
    EXPECT_EQ(storage.rateIn, 0.0f);
    EXPECT_NEAR(storage.cumulativeOut, 0.005, 0.005 * 0.01);
    const std::vector<testing::BudgetRecord> records = budgetRecords(lm, name);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FLOAT_EQ(records[0].values[0], -storage.rateOut);
    EXPECT_FLOAT_EQ(records[1].values[0], storage.rateOut / 2);  // into the bed through its top
    EXPECT_FLOAT_EQ(records[2].values[0], storage.rateOut / 2);
  }
}

// An upper cell that goes dry in the iterations, after the step's coefficients were formed,
// is cut off from the cell below like any inactive cell: no conductance joins them (the
// solver takes every conductance to be zero at an inactive cell) and the budget records
// nothing there.
TEST(TransientLeakage, CellThatLeavesTheFlowDuringTheStepIsCutOff) {
  LeakageModel lm("leaves", leakageInput(3, 0, 0, 1e-4, " 1", kBudgetUnit), 2);
  const std::string name = lm.budgetFile;
  lm.prepare();
  lm.m.sim.DELT = 0.5f;
  tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
  lm.m.ibound(1, 1, 1) = 0;
  lm.m.head(1, 1, 1) = lm.m.head(2, 1, 1) = lm.m.head(1, 1, 2) = 10;
  tlkFormulate(lm.m.sim, lm.tlk, lm.layers);
  EXPECT_EQ(lm.m.lower(1, 1, 1), 0.0f);
  EXPECT_GT(lm.m.lower(1, 1, 2), 0.0f);
  EXPECT_EQ(lm.m.hcof(2, 1, 1), 0.0f);
  lm.m.sim.ICBCFL = 1;
  tlkBudget(lm.m.sim, lm.tlk, lm.layers);
  const std::vector<testing::BudgetRecord> records = budgetRecords(lm, name);
  ASSERT_EQ(records.size(), 3u);
  for (const testing::BudgetRecord& r : records) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(r.values[0], 0.0f);
    EXPECT_NE(r.values[1], 0.0f);
  }
}

// A negative budget flag lists the bed storage of every bed cell at the steps whose ICBCFL is
// not 0, zero for a cell the bed does not join.
TEST(TransientLeakage, NegativeBudgetFlagListsTheBedStorageOfEveryCell) {
  LeakageModel lm("listed", leakageInput(3, 0, 0, 1e-4, " 1", -1), 2);
  lm.prepare();
  lm.m.ibound(2, 1, 2) = 0;
  lm.m.sim.DELT = 0.5f;
  tlkAdvance(lm.m.sim, lm.tlk, lm.layers);
  lm.m.head(1, 1, 1) = lm.m.head(2, 1, 1) = 10;
  const std::size_t mark = lm.m.listing().size();
  tlkBudget(lm.m.sim, lm.tlk, lm.layers);
  EXPECT_EQ(lm.m.listing(mark), "");
  lm.m.sim.ICBCFL = 1;
  tlkBudget(lm.m.sim, lm.tlk, lm.layers);
  const std::string rate = formatMessage("(1P,G15.6)", -lm.m.sim.budget.entries[1].rateOut);
  EXPECT_EQ(lm.m.listing(mark),
            " \n     C.B. STORAGE   PERIOD  1   STEP  1\n"
            " UNIT   1   LAYER  1   ROW   1   COL   1   RATE" + rate + "\n"
            " UNIT   1   LAYER  1   ROW   1   COL   2   RATE   0.000000E+00\n");
}

// A restart record that the file system takes only in part (here under a file-size limit, as
// on a full disk, which shows only when the record is flushed) stops the run instead of being
// reported as created, and a later run refuses what was written as cut.
TEST(TransientLeakage, RestartRecordThatCannotBeWrittenWholeStopsTheRun) {
  LeakageModel first("restart_refused", leakageInput(3, kSaveUnit, 0), 2);
  const std::string name = first.saveFile;
  first.prepare();
  tlkAdvance(first.m.sim, first.tlk, first.layers);
  rlimit unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  rlimit small = unlimited;
  small.rlim_cur = 48;  // the record takes 95 bytes
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = testing::stopText([&] { tlkWriteRestart(first.m.sim, first.tlk); });
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find(" ERROR WRITING UNIT 60"), std::string::npos) << message;
  EXPECT_NE(message.find("RESTART RECORD IS INCOMPLETE"), std::string::npos) << message;
  EXPECT_EQ(first.m.listing().find("HAS BEEN CREATED"), std::string::npos);

  LeakageModel next("restart_after_refused", leakageInput(3, 0, kReadUnit), 2, name);
  const std::string refused = testing::stopMessage([&] { next.prepare(); });
  EXPECT_NE(refused.find("END OF FILE INSIDE THE RECORD"), std::string::npos) << refused;
}

TEST(TransientLeakage, SteadyStateCancelsThePackage) {
  StressModel m(2, 1, 1, "tlk_steady");
  TransientLeakage tlk;
  m.input(kTLK, kTlkUnit, leakageInput(3, 0, 0));
  tlkAllocate(m.sim, tlk, true);
  EXPECT_EQ(m.sim.unitOf(kTLK), 0);
  EXPECT_NE(m.listing().find(" TRANSIENT-LEAKAGE INAPPROPRIATE FOR STEADY-STATE PROBLEM.\n"
                             " OPTION CANCELLED, SIMULATION CONTINUING.\n"),
            std::string::npos);
}

// The block-centred package refuses more than 200 layers before this package allocates, the
// general finite-difference package only after it, so a grid of many layers may ask for more
// units than the flow packages have layers. They are all read (40 to a line) before the first
// layer its two-digit field cannot name is refused.
TEST(TransientLeakage, UnitsBeyondTheFlowPackagesLayersAreReadThenRefused) {
  constexpr int kLayers = 400;
  StressModel m(kLayers, 1, 1, "tlk_many_layers");
  std::string input = i10(kLayers - 1) + i10(0) + i10(3) + "\n";
  for (int u = 1; u < kLayers; ++u) {
    char field[8];
    std::snprintf(field, sizeof field, "%2d", u % 100);
    input += std::string(field) + (u % 40 == 0 || u == kLayers - 1 ? "\n" : "");
  }
  m.input(kTLK, kTlkUnit, input);
  TransientLeakage tlk;
  const std::string message = testing::stopText([&] { tlkAllocate(m.sim, tlk, false); });
  // Layer numbers of two digits: units 100, 200 and 300 name layer 0, which is refused.
  EXPECT_NE(message.find("CONFINING UNIT 100 LIES BELOW LAYER   0"), std::string::npos) << message;
  ASSERT_EQ(tlk.unitLayerAbove.size(), static_cast<std::size_t>(kLayers));
  EXPECT_EQ(tlk.unitLayerAbove[399], 99);
}

// Confining units that do not lie between two layers of the grid, and budget and restart units
// without a binary file to use, stop the run at allocation.
TEST(TransientLeakage, UnitsAndFilesTheModelCannotUseAreRefused) {
  struct Case {
    const char* name;
    std::string input;
    const char* message;
    int layers = 2;
    FileForm form = FileForm::Unformatted;  // of the file opened on kBudgetUnit
  } cases[] = {
      {"TooManyUnits", i10(2) + i10(0) + i10(3) + "\n 1 1\n",
       "  2 CONFINING UNITS EXCEED THE MAXIMUM ALLOWABLE FOR THIS PROBLEM"},
      {"UnitBelowTheBottomLayer", leakageInput(3, 0, 0, 1e-4, " 2"),
       "CONFINING UNIT   1 LIES BELOW LAYER   2, BUT A UNIT MUST LIE BETWEEN TWO OF THE   2 LAYERS"},
      {"NegativeCount", i10(-1) + "\n", "THE NUMBER OF CONFINING UNITS        -1 IS NEGATIVE"},
      {"TwoUnitsUnderOneLayer", i10(2) + i10(0) + i10(3) + "\n 2 2\n",
       "CONFINING UNITS   1 AND   2 BOTH LIE BELOW LAYER   2", 3},
      {"RestartSaveUnitWithoutFile", leakageInput(3, kSaveUnit, 0),
       "LINE     1: THE RESTART SAVE UNIT IS  60, WHICH HAS NO BINARY FILE IN THE NAME FILE"},
      {"RestartReadUnitWithoutFile", leakageInput(3, 0, kReadUnit),
       "THE RESTART READ UNIT IS  61, WHICH HAS NO BINARY FILE IN THE NAME FILE"},
      {"BudgetUnitOnATextFile", leakageInput(3, 0, 0, 1e-4, " 1", kBudgetUnit),
       "THE CELL-BY-CELL UNIT IS  62, WHICH HAS NO BINARY FILE IN THE NAME FILE", 2,
       FileForm::Formatted},
      {"RestartOverTheBudgetRecords", leakageInput(3, kBudgetUnit, 0, 1e-4, " 1", kBudgetUnit),
       "THE RESTART RECORD WOULD REPLACE THE CELL-BY-CELL RECORDS ON UNIT  62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StressModel m(c.layers, 1, 1, std::string("tlk_refused_") + c.name);
    m.sim.units.open(kBudgetUnit, m.path("budget"), c.form);
    TransientLeakage tlk;
    m.input(kTLK, kTlkUnit, c.input);
    std::string message = testing::stopText([&] { tlkAllocate(m.sim, tlk, false); });
    EXPECT_NE((message + m.listing()).find(c.message), std::string::npos) << message << m.listing();
  }
}

}  // namespace
}  // namespace aq
