// The dump program on the files of the bundled example, run by the simulator itself: the same
// flows read from different kinds of file, and from different record forms, must agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include "common/input_fields.h"
#include "e2e/program_run.h"

namespace aq {
namespace {

using testing::ProgramRun;

// The example copied into a scratch directory, output control opened by `ocFirstLine`.
void writeExample(const ProgramRun& run, const std::string& ocFirstLine) {
  const std::filesystem::path dir = std::filesystem::path(AQUIRON_SOURCE_DIR) / "examples/valley";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string text = testing::fileText(entry.path());
    if (entry.path().extension() == ".oc") text = ocFirstLine + text;
    run.write(entry.path().filename().string(), text);
  }
}

struct Dumped {
  int status = -1;
  std::string out, err;
};

Dumped runDump(const ProgramRun& run, const std::string& args) {
  const std::string cmd = "cd '" + run.dir.string() + "' && '" AQUIRON_DUMP_EXE "' " + args +
                          " > .dump.out 2> .dump.err";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, run.read(".dump.out"), run.read(".dump.err")};
}

// The CSV lines of a dump grouped by period, step and label; each line keeps its cell and
// value fields (layer, row, column, value), the time fields of layer saves dropped.
using Key = std::tuple<int, int, std::string>;
using Lines = std::vector<std::string>;

std::map<Key, Lines> byGroup(const std::string& csv, bool layerSave) {
  std::map<Key, Lines> groups;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string item; std::getline(fields, item, ',');) f.push_back(item);
    const std::size_t label = layerSave ? 4 : 2;
    EXPECT_EQ(f.size(), label + 5) << line;
    if (f.size() != label + 5) continue;
    groups[{std::stoi(f[0]), std::stoi(f[1]), f[label]}].push_back(
        f[label + 1] + "," + f[label + 2] + "," + f[label + 3] + "," + f[label + 4]);
  }
  return groups;
}

// The value of each cell ("layer,row,column") of a group.
std::map<std::string, std::string> cellValues(const Lines& lines) {
  std::map<std::string, std::string> values;
  for (const std::string& l : lines) {
    const std::size_t cut = l.rfind(',');
    values[l.substr(0, cut)] = l.substr(cut + 1);
  }
  return values;
}

class ExampleDump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    grid_ = new ProgramRun("dump_valley");
    compact_ = new ProgramRun("dump_valley_compact");
    writeExample(*grid_, "");
    writeExample(*compact_, "COMPACT BUDGET\n");
    ASSERT_EQ(grid_->run("valley.nam"), 0) << grid_->console;
    ASSERT_EQ(compact_->run("valley.nam"), 0) << compact_->console;
  }
  static void TearDownTestSuite() {
    delete grid_;
    delete compact_;
  }
  static std::map<Key, Lines> groups(const ProgramRun& run, const std::string& file) {
    const Dumped d = runDump(run, file);
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "");
    return byGroup(d.out, file.ends_with(".hds"));
  }
  static inline ProgramRun* grid_ = nullptr;
  static inline ProgramRun* compact_ = nullptr;
};

TEST_F(ExampleDump, SavedHeadsAreTheLinkFileHeads) {
  const auto heads = groups(*grid_, "valley.hds");
  const auto link = groups(*grid_, "valley.ftl");
  const Key saved[] = {{1, 1, "HEAD"}, {2, 6, "HEAD"}, {3, 8, "HEAD"}};
  for (const Key& key : saved) {
    SCOPED_TRACE(std::get<0>(key));
    ASSERT_TRUE(heads.count(key) && link.count(key));
    EXPECT_EQ(heads.at(key).size(), 300u);  // both layers of the 15 x 10 grid, in cell order
    EXPECT_EQ(heads.at(key), link.at(key));
  }
  // The link file holds every step: 1 + 6 + 8 of them.
  int linkHeads = 0;
  for (const auto& [key, lines] : link) linkHeads += std::get<2>(key) == "HEAD";
  EXPECT_EQ(linkHeads, 15);
}

TEST_F(ExampleDump, BudgetFaceFlowsAreTheLinkFileFlows) {
  const std::pair<const char*, const char*> same[] = {{"FLOW RIGHT FACE", "QXX"},
                                                      {"FLOW FRONT FACE", "QYY"},
                                                      {"FLOW LOWER FACE", "QZZ"}};
  const auto link = groups(*grid_, "valley.ftl");
  for (const ProgramRun* run : {grid_, compact_}) {
    const auto budget = groups(*run, "valley.cbc");
    for (const auto& [budgetLabel, linkLabel] : same) {
      SCOPED_TRACE(budgetLabel);
      const Key b{3, 8, budgetLabel}, l{3, 8, linkLabel};
      ASSERT_TRUE(budget.count(b) && link.count(l));
      EXPECT_EQ(budget.at(b), link.at(l));
    }
  }
  // The constant-head list of the compact file is the link file's list of the same cells, and
  // its recharge by layer indicator the link file's areal recharge.
  const auto compact = groups(*compact_, "valley.cbc");
  EXPECT_EQ(compact.at({3, 8, "CONSTANT HEAD"}), link.at({3, 8, "CNH"}));
  EXPECT_EQ(compact.at({3, 8, "RECHARGE"}), link.at({3, 8, "RCH"}));
}

TEST_F(ExampleDump, CompactFormsHoldTheWholeGridValues) {
  const auto grid = groups(*grid_, "valley.cbc");
  const auto compact = groups(*compact_, "valley.cbc");
  for (const char* label : {"STORAGE", "CONSTANT HEAD", "RIVER LEAKAGE", "ET", "RECHARGE"}) {
    SCOPED_TRACE(label);
    const Key key{2, 6, label};
    ASSERT_TRUE(grid.count(key) && compact.count(key));
    const auto whole = cellValues(grid.at(key));
    const auto listed = cellValues(compact.at(key));
    EXPECT_EQ(whole.size(), 300u);
    for (const auto& [cell, value] : listed) EXPECT_EQ(whole.at(cell), value) << cell;
    // Cells a compact form leaves out carry no flow in the whole grid.
    for (const auto& [cell, value] : whole) {
      if (!listed.count(cell)) EXPECT_EQ(value, "0") << cell;
    }
  }
}

// Two confined cells of 10 by 10 joined by a transmissivity of 10, without storage of their
// own, over interbeds that hold 1E-4 x 100 elastically and 1E-3 x 100 below the critical
// head 49; the first cell is pumped at 0.03 for one step of length 1. Subsidence, compaction
// and critical heads are saved to units of their own, the interbeds' flows to the budget file.
void writeInterbedPair(const ProgramRun& run) {
  using testing::f10;
  using testing::i10;
  run.write("run.nam", "LIST 6 run.lst\nBAS 1 run.bas\nBCF 11 run.bcf\nSIP 19 run.sip\n"
                       "OC 22 run.oc\nWEL 12 run.wel\nIBS 40 run.ibs\nDATA(BINARY) 30 run.hds\n"
                       "DATA(BINARY) 31 run.cbc\nDATA(BINARY) 33 subsidence.bin\n"
                       "DATA(BINARY) 34 compaction.bin\nDATA(BINARY) 35 critical.bin\n");
  run.write("run.bas", "Two cells\nover interbeds\n" + i10(1) + i10(1) + i10(2) + i10(1) +
                           i10(4) + "\n\n" + i10(0) + i10(0) + "\nCONSTANT 1\n" + f10(-999.0) +
                           "\nCONSTANT 50.0\n" + f10(1.0) + i10(1) + f10(1.0) + "\n");
  run.write("run.bcf", i10(0) + i10(0) + f10(-999.0) + i10(0) + f10(1.0) + i10(1) + i10(0) +
                           "\n 0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
                           "CONSTANT 10.0\n");
  run.write("run.sip", i10(50) + i10(5) + "\n" + f10(1.0) + "   1.0E-06" + i10(1) + f10(0.0) +
                           i10(10) + "\n");
  run.write("run.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET\n");
  run.write("run.wel", i10(1) + i10(0) + "\n" + i10(1) + "\n" + i10(1) + i10(1) + i10(1) +
                           f10(-0.03) + "\n");
  run.write("run.ibs", i10(31) + i10(1) + "\n 1\nCONSTANT 49.0\nCONSTANT 1.0E-4\n"
                       "CONSTANT 1.0E-3\nCONSTANT 0.0\n" + i10(0) + i10(0) + i10(0) + i10(33) +
                       i10(34) + i10(35) + "\n" + i10(0) + i10(0) + i10(0) + i10(1) + i10(1) +
                       i10(1) + "\n");
}

// The value column of a dump, one entry per line.
std::vector<double> dumpedValues(const std::string& csv) {
  std::vector<double> values;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) values.push_back(std::stod(line.substr(line.rfind(',') + 1)));
  return values;
}

TEST(DumpProgram, InterbedSavesAgreeWithTheHeadsAndTheBudget) {
  ProgramRun run("dump_interbeds");
  writeInterbedPair(run);
  ASSERT_EQ(run.run("run.nam"), 0) << run.console;
  const Dumped subsidence = runDump(run, "subsidence.bin");
  ASSERT_EQ(subsidence.status, 0) << subsidence.err;
  const std::string opening =
      "period,step,period_time,total_time,label,layer,row,column,value\n"
      "1,1,1,1,SUBSIDENCE,1,1,1,";
  EXPECT_EQ(subsidence.out.substr(0, opening.size()), opening);
  const auto heads = dumpedValues(runDump(run, "run.hds").out);
  const auto sunk = dumpedValues(subsidence.out);
  const auto compacted = dumpedValues(runDump(run, "compaction.bin").out);
  const auto critical = dumpedValues(runDump(run, "critical.bin").out);
  ASSERT_EQ(heads.size(), 2u);
  ASSERT_TRUE(sunk.size() == 2 && compacted.size() == 2 && critical.size() == 2);
  const Dumped budget = runDump(run, "run.cbc");
  const auto released = byGroup(budget.out, false)[{1, 1, "INTERBED STORAGE"}];
  ASSERT_EQ(released.size(), 2u) << budget.out;
  double pumped = 0;
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_LT(heads[c], 49.0);                   // both heads fell below the critical head
    EXPECT_NEAR(critical[c], heads[c], 1e-5);    // which follows them down
    EXPECT_EQ(compacted[c], sunk[c]);            // one interbed layer
    const double rate = std::stod(released[c].substr(released[c].rfind(',') + 1));
    EXPECT_NEAR(sunk[c] * 100.0, rate, 1e-7);    // over the cell's area, in a step of 1
    pumped += rate;
  }
  // The beds give all the water the well takes, to the solver's closure.
  EXPECT_NEAR(pumped, 0.03, 1e-6);
}

TEST(DumpProgram, ArgumentsAndUnreadableFiles) {
  ProgramRun run("dump_arguments");
  run.write("notes.txt", "not a binary file\n");
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"", 1, "usage: aquiron-dump FILE [--summary]"},
      {"missing.bin", 1, "aquiron-dump: missing.bin: cannot be opened"},
      {"notes.txt", 1, "FIRST BYTE IS 0x6E, NOT 0xFD OR 0xFC"},
      {"notes.txt --colour", 1, "aquiron-dump: unexpected argument '--colour'"},
      {"--help", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Dumped d = runDump(run, c.args);
    EXPECT_EQ(d.status, c.status);
    EXPECT_NE(d.err.find(c.err), std::string::npos) << d.err;
  }
}

}  // namespace
}  // namespace aq
