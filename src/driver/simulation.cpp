// The stage order of one simulation. Every call below is made only for an active package, in
// the order that fixes the rows of the budget, the records of the budget and link files and
// the order of the package sections in the listing.
#include <cerrno>
#include <string>

#include "driver/model.h"
#include "io/layout.h"
#include "io/stop.h"
#include "link/link.h"

namespace aq {

namespace {

// Barriers and confining beds work on what an aquifer flow package forms.
void refuseWithoutFlowPackage(Sim& sim, int slot, const char* code, const char* needs) {
  if (sim.active(slot) && !sim.active(kBCF) && !sim.active(kGFD)) {
    throw Stop(formatMessage("(1X/1X,'THE ',A,' PACKAGE (UNIT',I4,') ',A,' AN AQUIFER FLOW',"
                             "' PACKAGE,'/1X,'BUT THE NAME FILE NAMES NEITHER',"
                             "' THE BCF NOR THE GFD PACKAGE')",
                             code, sim.unitOf(slot), needs),
               sim.listUnit);
  }
}

// A model has one aquifer flow package, which the barriers and confining beds need.
void refuseFlowPackageMix(Sim& sim) {
  if (sim.active(kBCF) && sim.active(kGFD)) {
    throw Stop(formatMessage("(1X/1X,'THE NAME FILE NAMES BOTH THE BCF PACKAGE (UNIT',I4,"
                             "') AND THE GFD PACKAGE (UNIT',I4,')'/1X,'A MODEL USES ONE',"
                             "' AQUIFER FLOW PACKAGE: REMOVE ONE OF THEM FROM THE NAME FILE')",
                             sim.unitOf(kBCF), sim.unitOf(kGFD)),
               sim.listUnit);
  }
  refuseWithoutFlowPackage(sim, kHFB, "HFB", "CHANGES THE CONDUCTANCES OF");
  refuseWithoutFlowPackage(sim, kTLK, "TLK", "TAKES THE LAYERS AND CELL SIZES OF");
}

// One solver solves the equations of a model. Two would each run to the iteration limit the
// other set, past the end of their own records of the largest changes.
void refuseSecondSolver(Sim& sim) {
  int first = 0;
  for (const int slot : {kSIP, kDE4, kSOR, kPCG}) {
    if (!sim.active(slot)) continue;
    if (first == 0) {
      first = slot;
      continue;
    }
    throw Stop(formatMessage("(1X/1X,'THE NAME FILE NAMES BOTH THE ',A,' SOLVER (UNIT',I4,"
                             "') AND THE ',A,' SOLVER (UNIT',I4,')'/1X,'A MODEL USES ONE',"
                             "' SOLVER: REMOVE ONE OF THEM FROM THE NAME FILE')",
                             packageCode(first), sim.unitOf(first), packageCode(slot),
                             sim.unitOf(slot)),
               sim.listUnit);
  }
}

// The layer table of the aquifer flow package of the model.
const LayerTable& flowLayers(const Model& m) {
  return m.sim.active(kGFD) ? m.gfd.layers : m.bcf.layers;
}

// Whether the aquifer flow package simulates steady state.
bool steadyState(const Model& m) {
  return m.sim.active(kGFD) ? !m.gfd.transient() : !m.bcf.transient();
}

void allocateAll(Model& m) {
  Sim& sim = m.sim;
  basicAllocate(sim, m.bas);
  if (sim.active(kBCF)) bcfAllocate(sim, m.bcf);
  if (sim.active(kWEL)) wellAllocate(sim, m.wel);
  if (sim.active(kDRN)) drainAllocate(sim, m.drn);
  if (sim.active(kRIV)) riverAllocate(sim, m.riv);
  if (sim.active(kEVT)) evtAllocate(sim, m.evt);
  if (sim.active(kTLK)) tlkAllocate(sim, m.tlk, steadyState(m));
  if (sim.active(kGHB)) ghbAllocate(sim, m.ghb);
  if (sim.active(kRCH)) rechargeAllocate(sim, m.rch);
  if (sim.active(kSIP)) sipAllocate(sim, m.sip);
  if (sim.active(kDE4)) de4Allocate(sim, m.de4);
  if (sim.active(kSOR)) sorAllocate(sim, m.sor);
  if (sim.active(kPCG)) pcgAllocate(sim, m.pcg);
  if (sim.active(kGFD)) gfdAllocate(sim, m.gfd);
  // Transient leakage allocated before it and took the run for transient.
  if (sim.active(kGFD) && sim.active(kTLK) && !m.gfd.transient()) tlkCancelForSteadyState(sim, m.tlk);
  if (sim.active(kHFB)) hfbAllocate(sim, m.hfb);
  if (sim.active(kRES)) reservoirAllocate(sim, m.res);
  if (sim.active(kSTR)) streamAllocate(sim, m.str);
  if (sim.active(kIBS)) ibsAllocate(sim, m.ibs, steadyState(m));
  if (sim.active(kCHD)) chdAllocate(sim, m.chd);
  if (sim.active(kFHB)) fhbAllocate(sim, m.fhb, steadyState(m));
}

void createPool(Sim& sim) {
  // The accounting lines of every package already say why the model does not fit.
  if (sim.pool.next - 1 > Pool::kLimit) throw Stop("", kNoMessage);
  if (!sim.pool.create()) {
    throw Stop(" Errors occur while allocating memory.\n Error number: " + std::to_string(ENOMEM),
               sim.listUnit);
  }
}

void readPrepareOnce(Model& m) {
  Sim& sim = m.sim;
  basicReadPrepare(sim, m.bas);
  if (sim.active(kBCF)) bcfReadPrepare(sim, m.bcf);
  if (sim.active(kTLK)) tlkReadPrepare(sim, m.tlk);
  if (sim.active(kSIP)) sipReadPrepare(sim, m.sip);
  if (sim.active(kDE4)) de4ReadPrepare(sim, m.de4);
  if (sim.active(kSOR)) sorReadPrepare(sim, m.sor);
  if (sim.active(kPCG)) pcgReadPrepare(sim, m.pcg);
  if (sim.active(kGFD)) gfdReadPrepare(sim, m.gfd);
  // The cell sizes are read by now, by whichever aquifer flow package the model has.
  if (sim.active(kTLK)) tlkBedConductances(sim, m.tlk);
  if (sim.active(kHFB)) hfbReadPrepare(sim, m.hfb, flowLayers(m));
  if (sim.active(kIBS)) ibsReadPrepare(sim, m.ibs);
  if (sim.active(kFHB)) fhbReadPrepare(sim, m.fhb);
}

void readPreparePeriod(Model& m) {
  Sim& sim = m.sim;
  basicStressSetup(sim, m.bas);
  if (sim.active(kWEL)) wellReadPrepare(sim, m.wel);
  if (sim.active(kDRN)) drainReadPrepare(sim, m.drn);
  if (sim.active(kRIV)) riverReadPrepare(sim, m.riv);
  if (sim.active(kEVT)) evtReadPrepare(sim, m.evt);
  if (sim.active(kGHB)) ghbReadPrepare(sim, m.ghb);
  if (sim.active(kRCH)) rechargeReadPrepare(sim, m.rch);
  if (sim.active(kRES)) reservoirReadPrepare(sim, m.res);
  if (sim.active(kSTR)) streamReadPrepare(sim, m.str);
  if (sim.active(kCHD)) chdReadPrepare(sim, m.chd);
}

void advanceAll(Model& m) {
  Sim& sim = m.sim;
  basicAdvance(sim, m.bas);
  if (sim.active(kTLK)) tlkAdvance(sim, m.tlk, flowLayers(m));
  if (sim.active(kCHD)) chdAdvance(sim, m.chd);
  if (sim.active(kBCF)) bcfAdvance(sim, m.bcf);
  if (sim.active(kRES)) reservoirAdvance(sim, m.res);
  if (sim.active(kFHB)) fhbAdvance(sim, m.fhb);
}

void formulateAll(Model& m) {
  Sim& sim = m.sim;
  basicFormulate(sim, m.bas);
  if (sim.active(kBCF)) bcfFormulate(sim, m.bcf);
  if (sim.active(kGFD)) gfdFormulate(sim, m.gfd);
  if (sim.active(kHFB)) hfbFormulate(sim, m.hfb, flowLayers(m));
  if (sim.active(kTLK)) tlkFormulate(sim, m.tlk, flowLayers(m));
  if (sim.active(kWEL)) wellFormulate(sim, m.wel);
  if (sim.active(kDRN)) drainFormulate(sim, m.drn);
  if (sim.active(kRIV)) riverFormulate(sim, m.riv);
  if (sim.active(kEVT)) evtFormulate(sim, m.evt);
  if (sim.active(kGHB)) ghbFormulate(sim, m.ghb);
  if (sim.active(kRCH)) rechargeFormulate(sim, m.rch);
  if (sim.active(kRES)) reservoirFormulate(sim, m.res);
  if (sim.active(kSTR)) streamFormulate(sim, m.str);
  if (sim.active(kIBS)) ibsFormulate(sim, m.ibs);
  if (sim.active(kFHB)) fhbFormulate(sim, m.fhb);
}

void solveAll(Model& m) {
  Sim& sim = m.sim;
  if (sim.active(kSIP)) sipSolve(sim, m.sip);
  if (sim.active(kDE4)) de4Solve(sim, m.de4);
  if (sim.active(kSOR)) sorSolve(sim, m.sor);
  if (sim.active(kPCG)) pcgSolve(sim, m.pcg);
}

void outerIterations(Model& m) {
  Sim& sim = m.sim;
  UnitFile& console = sim.units.at(kConsole);
  for (sim.iterIndex = 1; sim.iterIndex <= sim.MXITER; ++sim.iterIndex) {
    writeLayout(console,
                "(1X,'Starting iteration',I4,' of time step',I3,' in stress period',I3)",
                sim.iterIndex, sim.stepIndex, sim.periodIndex);
    formulateAll(m);
    solveAll(m);
    if (sim.converged == 1) return;
  }
  if (sim.MXITER > 0) sim.iterIndex = sim.MXITER;
}

void budgetAll(Model& m) {
  Sim& sim = m.sim;
  sim.budget.nextEntry = 1;
  if (sim.active(kTLK)) tlkBudget(sim, m.tlk, flowLayers(m));
  if (sim.active(kBCF)) bcfBudget(sim, m.bcf);
  if (sim.active(kGFD)) gfdBudget(sim, m.gfd);
  if (sim.active(kWEL)) wellBudget(sim, m.wel);
  if (sim.active(kDRN)) drainBudget(sim, m.drn);
  if (sim.active(kRIV)) riverBudget(sim, m.riv);
  if (sim.active(kEVT)) evtBudget(sim, m.evt);
  if (sim.active(kGHB)) ghbBudget(sim, m.ghb);
  if (sim.active(kRCH)) rechargeBudget(sim, m.rch);
  if (sim.active(kRES)) reservoirBudget(sim, m.res);
  if (sim.active(kSTR)) streamBudget(sim, m.str);
  if (sim.active(kIBS)) ibsBudget(sim, m.ibs);
  if (sim.active(kFHB)) fhbBudget(sim, m.fhb);
}

// Heads and flow terms for the transport model. Without a binary file on the link unit
// nothing is written (a unit 32 that holds a package's input, the listing or a text data file
// is left as it is), but a model that couples rivers and streams is still refused.
void transportLink(Model& m) {
  Sim& sim = m.sim;
  const UnitFile* linkFile = sim.units.find(kLinkUnit);
  const bool linked = linkFile && linkFile->form == FileForm::Unformatted;
  if (linked) {
    writeLayout(sim.list(),
                "(/,1X,'HEADS AND FLOW TERMS SAVED ON UNIT',I3,' FOR USE BY MT3D TRANSPORT MODEL')",
                kLinkUnit);
    linkHeads(sim);
    if (sim.active(kBCF) || sim.active(kGFD)) linkFlowTerms(sim, flowLayers(m));
    if (sim.active(kWEL)) linkPointList(sim, m.wel.list, kWells);
    if (sim.active(kDRN)) linkPointList(sim, m.drn.list, kDrains);
    if (sim.active(kRCH)) linkRecharge(sim, m.rch);
    if (sim.active(kEVT)) linkEvapotranspiration(sim, m.evt);
    if (sim.active(kRIV)) linkPointList(sim, m.riv.list, kRivers);
    if (sim.active(kSTR) && !sim.active(kRIV)) linkStreams(sim, m.str);
  }
  if (sim.active(kRIV) && sim.active(kSTR)) {
    writeLayout(sim.list(),
                "(/,1X,'STOP.  RIV1 AND STR1 PACKAGES CANNOT BE USED',' CONCURRENTLY IN MT3D "
                "SIMULATION')");
    throw Stop("", kNoMessage);
  }
  if (linked && sim.active(kGHB)) linkPointList(sim, m.ghb.list, kGeneralHeads);
}

void timeStep(Model& m) {
  Sim& sim = m.sim;
  advanceAll(m);
  outerIterations(m);
  basicOutputControl(sim, m.bas);
  budgetAll(m);
  transportLink(m);
  basicOutput(sim, m.bas);
  if (sim.active(kIBS)) ibsOutput(sim, m.ibs);
  if (sim.converged == 0) throw Stop("", kNoMessage);
}

}  // namespace

void runSimulation(Model& m) {
  Sim& sim = m.sim;
  basicDefine(sim, m.bas);
  refuseFlowPackageMix(sim);
  refuseSecondSolver(sim);
  allocateAll(m);
  createPool(sim);
  readPrepareOnce(m);
  for (sim.periodIndex = 1; sim.periodIndex <= sim.numPeriods; ++sim.periodIndex) {
    readPreparePeriod(m);
    for (sim.stepIndex = 1; sim.stepIndex <= sim.numSteps; ++sim.stepIndex) timeStep(m);
  }
  if (sim.active(kTLK)) tlkWriteRestart(sim, m.tlk);
}

}  // namespace aq
