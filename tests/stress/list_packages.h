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

  PointList& list(ListPackage p) {
    switch (p) {
      case ListPackage::Wells: return wel.list;
      case ListPackage::Drains: return drn.list;
      case ListPackage::Rivers: return riv.list;
      case ListPackage::Bounds: return ghb.list;
    }
    return wel.list;
  }

  void allocate(Sim& sim, ListPackage p) {
    switch (p) {
      case ListPackage::Wells: wellAllocate(sim, wel); break;
      case ListPackage::Drains: drainAllocate(sim, drn); break;
      case ListPackage::Rivers: riverAllocate(sim, riv); break;
      case ListPackage::Bounds: ghbAllocate(sim, ghb); break;
    }
  }
  void readPrepare(Sim& sim, ListPackage p) {
    switch (p) {
      case ListPackage::Wells: wellReadPrepare(sim, wel); break;
      case ListPackage::Drains: drainReadPrepare(sim, drn); break;
      case ListPackage::Rivers: riverReadPrepare(sim, riv); break;
      case ListPackage::Bounds: ghbReadPrepare(sim, ghb); break;
    }
  }
  void formulate(Sim& sim, ListPackage p) {
    switch (p) {
      case ListPackage::Wells: wellFormulate(sim, wel); break;
      case ListPackage::Drains: drainFormulate(sim, drn); break;
      case ListPackage::Rivers: riverFormulate(sim, riv); break;
      case ListPackage::Bounds: ghbFormulate(sim, ghb); break;
    }
  }
  void budget(Sim& sim, ListPackage p) {
    switch (p) {
      case ListPackage::Wells: wellBudget(sim, wel); break;
      case ListPackage::Drains: drainBudget(sim, drn); break;
      case ListPackage::Rivers: riverBudget(sim, riv); break;
      case ListPackage::Bounds: ghbBudget(sim, ghb); break;
    }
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
