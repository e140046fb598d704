// The floors of the source: io at the bottom, core on it, the packages on core, the driver on
// top. A package that reaches up into the driver (or io into anything above it) would tie the
// floors together again, so every quoted include is checked against its folder's floor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace aq {
namespace {

const std::set<std::string> kPackageFloor = {"io", "core", "flow", "stress", "solvers", "link"};

TEST(SourceLayers, EveryFolderIncludesOnlyItsOwnFloorAndTheOnesBelow) {
  const struct {
    const char* folder;
    std::set<std::string> allowed;
  } floors[] = {
      {"io", {"io"}},
      {"core", {"io", "core"}},
      {"flow", kPackageFloor},
      {"stress", kPackageFloor},
      {"solvers", kPackageFloor},
      {"link", kPackageFloor},
      {"dump", {"io", "dump"}},
  };
  const std::filesystem::path src = std::filesystem::path(AQUIRON_SOURCE_DIR) / "src";
  std::vector<std::string> wrong;
  for (const auto& floor : floors) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src / floor.folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::string line;
      const std::string lead = "#include \"";
      while (std::getline(in, line)) {
        if (line.rfind(lead, 0) != 0) continue;
        const std::string target = line.substr(lead.size());
        const std::string folder = target.substr(0, target.find('/'));
        if (target.find('/') != std::string::npos && !floor.allowed.contains(folder)) {
          wrong.push_back(entry.path().lexically_relative(src).string() + ": " + line);
        }
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

}  // namespace
}  // namespace aq
