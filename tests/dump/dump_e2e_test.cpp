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
