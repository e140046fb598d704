#pragma once
// The four list packages behind one switch, so one table can drive all of them.
#include <string>

#include "stress/drain.h"
#include "stress/ghb.h"
#include "stress/river.h"
#include "stress/well.h"
#include "io/listing_text.h"
#include "stress_fixture.h"

namespace aq::testing {

enum class ListPackage { Wells, Drains, Rivers, Bounds };

struct ListPackages {
  Well wel;
  Drain drn;
  River riv;
  Ghb ghb;

  static int slot(ListPackage p) {
    switch (p) {
      case ListPackage::Wells: return kWEL;
      case ListPackage::Drains: return kDRN;
      case ListPackage::Rivers: return kRIV;
      case ListPackage::Bounds: return kGHB;
    }
    return 0;
  }

  // Calls `f` with the package's struct and its allocate, readPrepare, formulate and budget
  // stages.
  template <class F>
  void with(ListPackage p, F&& f) {
    switch (p) {
      case ListPackage::Wells: f(wel, wellAllocate, wellReadPrepare, wellFormulate, wellBudget); break;
      case ListPackage::Drains: f(drn, drainAllocate, drainReadPrepare, drainFormulate, drainBudget); break;
      case ListPackage::Rivers: f(riv, riverAllocate, riverReadPrepare, riverFormulate, riverBudget); break;
      case ListPackage::Bounds: f(ghb, ghbAllocate, ghbReadPrepare, ghbFormulate, ghbBudget); break;
    }
  }

  PointList& list(ListPackage p) {
    PointList* found = &wel.list;
    with(p, [&](auto& pkg, auto...) { found = &pkg.list; });
    return *found;
  }

  void allocate(Sim& sim, ListPackage p) {
    with(p, [&](auto& pkg, auto stage, auto...) { stage(sim, pkg); });
  }
  void readPrepare(Sim& sim, ListPackage p) {
    with(p, [&](auto& pkg, auto, auto stage, auto...) { stage(sim, pkg); });
  }
  void formulate(Sim& sim, ListPackage p) {
    with(p, [&](auto& pkg, auto, auto, auto stage, auto) { stage(sim, pkg); });
  }
  void budget(Sim& sim, ListPackage p) {
    with(p, [&](auto& pkg, auto, auto, auto, auto stage) { stage(sim, pkg); });
  }

  // Allocates the package from `input` (first record, then the period records), creates the
  // pool and reads the first stress period.
  void load(StressModel& m, ListPackage p, const std::string& input, int unit = 11) {
    m.input(slot(p), unit, input);
    allocate(m.sim, p);
    m.createPool();
    readPrepare(m.sim, p);
  }
};

}  // namespace aq::testing
