/*
 * Sets up the block-centred flow package: reads its options, prints them, decodes one code per
 * layer and reserves pool arrays to match. The order matters, since the layer codes follow the
 * options in the same input, and the array sizes depend on the transient and wetting options and
 * on the layer counts in pkg.layers. Unusable codes end the run through Stop before anything is
 * reserved.
 */
#include "flow/bcf.h"

// The package's options and layer codes, and the reservation of its arrays.

#include <string_view>

#include "core/pool_use.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

// Indexed by the averaging code divided by 10, so the order must follow kHarmonic (0) to
// kUnconfined (30).
constexpr std::string_view kAveragingNames[] = {"HARMONIC    ", "ARITHMETIC  ",
                                                "LOGARITHMIC ", "*UNCONFINED*"};

void readOptions(Sim& sim, Bcf& pkg, UnitFile& in) {
  if (sim.freeFormat != 0) {
    readFreeRecord(in, pkg.steadyStateFlag, pkg.cbcUnitFlag, pkg.dryHead, pkg.wettingFlag,
                   pkg.wettingFactor, pkg.wettingInterval, pkg.wetHeadMethod);
  } else {
    // Seven fields of ten columns each, in the same order as the free-format list above.
    readLayout(in, "(2I10,F10.0,I10,F10.0,2I10)", pkg.steadyStateFlag, pkg.cbcUnitFlag,
               pkg.dryHead, pkg.wettingFlag, pkg.wettingFactor, pkg.wettingInterval,
               pkg.wetHeadMethod);
  }
}

void echoOptions(Sim& sim, Bcf& pkg) {
  UnitFile& out = sim.list();
  if (pkg.steadyStateFlag == 0) {
    writeLayout(out, "(1X,'TRANSIENT SIMULATION')");
  } else {
    writeLayout(out, "(1X,'STEADY-STATE SIMULATION')");
  }
  // A flag of 0 prints nothing.
  if (pkg.cbcUnitFlag < 0) {
    writeLayout(out, "(1X,'CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED',"
                     "' WHEN ICBCFL IS NOT 0')");
  } else if (pkg.cbcUnitFlag > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", pkg.cbcUnitFlag);
  }
  writeLayout(out, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", pkg.dryHead);
  if (pkg.wettingFlag == 0) {
    writeLayout(out, "(1X,'WETTING CAPABILITY IS NOT ACTIVE')");
    return;
  }
  writeLayout(out, "(1X,'WETTING CAPABILITY IS ACTIVE')");
  // The echo also corrects the option: an interval below 1 becomes 1 before it is printed, so the
  // listing shows the value in force. With wetting off the function has already returned and the
  // interval stays as read.
  if (pkg.wettingInterval < 1) pkg.wettingInterval = 1;
  writeLayout(out, "(1X,'WETTING FACTOR=',F10.5,'     WETTING ITERATION INTERVAL=',I4)",
              pkg.wettingFactor, pkg.wettingInterval);
  writeLayout(out, "(1X,'FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD',"
                   "' AT WETTED CELLS=',I4)",
              pkg.wetHeadMethod);
}

// Splits every layer code into its averaging rule and layer type, prints the table of layers
// and stops at the first code that cannot be used.
void decodeLayerCodes(Sim& sim, Bcf& pkg, std::span<const std::int32_t> codes) {
  UnitFile& out = sim.list();
  const int listUnit = sim.listUnit;
  writeLayout(out, "(1X,5X,'LAYER  LAYER-TYPE CODE     INTERBLOCK T'/1X,5X,44('-'))");
  for (int k = 1; k <= sim.numLayers; ++k) {
    int code = codes[k - 1];
    // Unconfined averaging needs a head-dependent thickness: layers of type 0 and 2 get
    // logarithmic averaging instead.
    if (code == 30 || code == 32) code -= 10;
    // Integer division drops the last digit, which is the layer type: 23 gives averaging 20 and
    // type 3, while 30, already lowered to 20, gives averaging 20 and type 0. Division truncates
    // toward zero, so -5 gives averaging 0 and type -5, which the type check below rejects.
    const int avg = (code / 10) * 10;
    // Must come before the table row is written, because avg / 10 indexes kAveragingNames.
    if (avg < 0 || avg > 30) {
      throw Stop(formatMessage("(1X,'INVALID INTERBLOCK T CODE:',I4)", avg), listUnit);
    }
    const int type = code - avg;
    pkg.LAYAVG[k] = avg;
    // Written before the type is checked, so the listing already shows the row of a layer whose
    // type is then refused.
    writeLayout(out, "(1X,I9,I13,I11,' -- ',A)", k, type, avg, kAveragingNames[avg / 10]);
    if (type < 0 || type > 3) {
      throw Stop(formatMessage("(1X,'INVALID LAYER TYPE:',I4)", type), listUnit);
    }
    if (type == 1 && k != 1) {
      throw Stop(formatMessage("(1X/1X,'LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')"),
                 listUnit);
    }
    pkg.layers.setType(k, type);
    // Only codes 31 and 33 can get here with unconfined averaging, as 30 and 32 were lowered
    // above.
    if (sim.IAPART == 0 && avg == kUnconfined) {
      throw Stop(formatMessage("(1X,'IAPART IN BAS PACKAGE MUST BE NONZERO',"
                               "' WHEN INTERBLOCK T IS *UNCONFINED*')"),
                 listUnit);
    }
  }
}

void readLayerCodes(Sim& sim, Bcf& pkg, UnitFile& in) {
  // Checked first because the codes go into an array of fixed size; a larger layer count would
  // make the span below run past its end.
  if (sim.numLayers > kMaxFlowLayers) {
    throw Stop(formatMessage("(1X/1X,'YOU HAVE SPECIFIED MORE THAN 200 MODEL LAYERS'/1X,"
                             "'SPACE IS RESERVED FOR A MAXIMUM OF 200 LAYERS IN ARRAYS LAYCON',"
                             "' AND LAYAVG')"),
               sim.listUnit);
  }
  std::array<std::int32_t, kMaxFlowLayers> codes{};
  std::span<std::int32_t> layerCodes(codes.data(), sim.numLayers);
  if (sim.freeFormat != 0) {
    readFreeRecord(in, layerCodes);
  } else {
    // Two columns per layer and 40 layers to a record, so 45 layers take two records.
    readLayout(in, "(40I2)", layerCodes);
  }
  decodeLayerCodes(sim, pkg, layerCodes);
}

void reserveArrays(Sim& sim, Bcf& pkg) {
  // Widened before multiplying, so that a large grid does not overflow a 32-bit product.
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  Pool& pool = sim.pool;
  // The pool position before the first reservation, from which the package's own use is reported
  // at the end.
  const std::int64_t before = pool.next;
  if (pkg.transient()) {
    pkg.primaryStorage = pool.reserve<float>(nrc * sim.numLayers);
    pkg.secondaryStorage = pool.reserve<float>(nrc * pkg.layers.topLayerCount);
  }
  pkg.anisotropy = pool.reserve<float>(sim.numLayers);
  pkg.layers.cellBottom = pool.reserve<float>(nrc * pkg.layers.bottomLayerCount);
  pkg.hydCond = pool.reserve<float>(nrc * pkg.layers.bottomLayerCount);
  pkg.layers.cellTop = pool.reserve<float>(nrc * pkg.layers.topLayerCount);
  if (pkg.wettingFlag != 0) {
    pkg.WETDRY = pool.reserve<float>(nrc * pkg.layers.bottomLayerCount);
    // One slice for each pair of neighbouring layers, hence one fewer than the layers; a
    // single-layer model asks for zero elements.
    pkg.condLowerSaved = pool.reserve<float>(nrc * (sim.numLayers - 1));
  }
  writePoolUse(sim, before, {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY BCF')"});
}

}  // namespace

void bcfAllocate(Sim& sim, Bcf& pkg) {
  const int inUnit = sim.unitOf(kBCF);
  UnitFile& in = sim.units.at(inUnit);
  writeLayout(sim.list(),
              "(1X/1X,'BCF5 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 5',', 9/1/93',"
              "' INPUT READ FROM UNIT',I3)",
              inUnit);
  readOptions(sim, pkg, in);
  echoOptions(sim, pkg);
  readLayerCodes(sim, pkg, in);
  reserveArrays(sim, pkg);
}

}  // namespace aq
