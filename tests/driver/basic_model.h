#pragma once
// A model directory of its own per test: a name file with the listing on unit 6, the basic
// package on unit 1 and, when given, output control on unit 12 and further entries; the
// basic package's stages run one by one so each test can look at the state and the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/scratch_files.h"
#include "common/stops.h"
#include "core/sim.h"
#include "driver/basic.h"
#include "driver/namefile.h"

namespace aq::testing {

// Each test runs in a scratch directory of its own.
class BasicModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshDirectory("aquiron_basic_" +
                          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path dir_, previous_;
};

// One simulation of the basic package in the current directory.
struct BasicRun {
  Sim sim;
  Basic bas;

  // The name file and the input files. `oc` empty: no output-control entry.
  void files(const std::string& basText, const std::string& oc = "",
             const std::string& moreEntries = "") {
    std::string nam = "LIST 6 m.lst\nBAS 1 m.bas\n";
    if (!oc.empty()) nam += "OC 12 m.oc\n";
    nam += moreEntries;
    writeFile("m.nam", nam);
    writeFile("m.bas", basText);
    if (!oc.empty()) writeFile("m.oc", oc);
  }

  void define() {
    sim.units.open(kNameFileUnit, "m.nam", FileForm::Formatted, FileAccess::Sequential, 0,
                   FileStatus::Old);
    basicDefine(sim, bas);
  }

  // Define, allocate, pool and one-time input, as the driver runs them for this package.
  void prepare() {
    define();
    basicAllocate(sim, bas);
    ASSERT_TRUE(sim.pool.create());
    basicReadPrepare(sim, bas);
  }

  std::string listing() {
    sim.units.flushAll();
    return fileText("m.lst");
  }

  // What the listing received since the previous call.
  std::string newListing() {
    std::string all = listing();
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

 private:
  std::size_t seen_ = 0;
};

// A basic package file: the title, the dimension and option lines, storage options, constant
// boundary array and starting heads, and the stress-period records given.
inline std::string basicInput(const std::string& dimensions, const std::string& options,
                              const std::string& storage, const std::string& arrays,
                              const std::string& periods) {
  return "FIRST TITLE LINE\nSECOND TITLE LINE\n" + dimensions + "\n" + options + "\n" +
         storage + "\n" + arrays + periods;
}

}  // namespace aq::testing
