#pragma once
// One simulation: the shared state and the settings of every package.
#include "core/sim.h"
#include "driver/basic.h"
#include "flow/bcf.h"
#include "flow/gfd.h"
#include "flow/hfb.h"
#include "flow/interbed.h"
#include "solvers/de4.h"
#include "solvers/pcg.h"
#include "solvers/sip.h"
#include "solvers/sor.h"
#include "stress/chd.h"
#include "stress/drain.h"
#include "stress/evapotranspiration.h"
#include "stress/fhb.h"
#include "stress/ghb.h"
#include "stress/recharge.h"
#include "stress/reservoir.h"
#include "stress/river.h"
#include "stress/stream.h"
#include "stress/transient_leakage.h"
#include "stress/well.h"

namespace aq {

struct Model {
  Sim sim;
  Basic bas;
  Bcf bcf;
  Interbed ibs;
  Well wel;
  Drain drn;
  River riv;
  Ghb ghb;
  Recharge rch;
  Stream str;
  TransientLeakage tlk;
  Evapotranspiration evt;
  Chd chd;
  Fhb fhb;
  Reservoir res;
  Sip sip;
  De4 de4;
  Sor sor;
  Pcg pcg;
  Gfd gfd;
  Hfb hfb;
};

// Runs one simulation from the name file already open on its unit: every stage of every
// active package in the fixed order. Returns normally at the end of the last stress period;
// throws Stop when the run stops.
void runSimulation(Model& model);

}  // namespace aq
