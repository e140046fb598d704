/*
 * Runs the program in one of two modes and turns the outcome into an exit status. When the batch
 * control file exists, runBatch takes name files from it one after another and the command line is
 * ignored; otherwise a single name file comes from the first argument or the prompt. Both paths
 * end in simulate, which gives each run its own Model and turns exceptions into a message written
 * by reportStop and a false result.
 */
#include "driver/driver.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "driver/model.h"
#include "driver/namefile.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

const char* const kBatchControlFile = "aquiron.bf";
const char* const kBatchReportFile = "aqubatch.rpt";

// Leading blanks are kept; dropping '\r' lets lines with CR LF endings give the bare name.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// Writes a stop message where it belongs and flushes everything. A message that cannot be
// written to its file (a full disk, say) goes to the console instead.
void reportStop(Sim& sim, const Stop& stop) {
  if (stop.unit != kNoMessage) {
    int unit = stop.unit;
    if (unit == kListing) unit = sim.listUnit;
    UnitFile* file = sim.units.find(unit);
    try {
      // Thrown only to reach the handler below, so a unit without a file is treated like a failed
      // write.
      if (!file) throw Stop("");
      file->write(stop.message);
      file->write("\n");
    } catch (const Stop&) {
      writeConsole(stop.message);
    }
  }
  sim.units.flushAll();
}

// Runs the simulation of one name file; true on normal termination.
bool simulate(const std::string& nameFile) {
  // A fresh Model per call carries no state from one batch run to the next; it lives until the
  // return, so the handlers can still write through its units.
  auto model = std::make_unique<Model>();
  Sim& sim = model->sim;
  try {
    sim.units.open(kNameFileUnit, nameFile, FileForm::Formatted, FileAccess::Sequential, 0,
                   FileStatus::Old);
    runSimulation(*model);
    sim.units.flushAll();
    return true;
  } catch (const Stop& stop) {
    reportStop(sim, stop);
  } catch (const std::bad_alloc&) {
    // This handler has to come before the one for std::exception, the base class of bad_alloc,
    // which would otherwise catch it first.
    reportStop(sim, Stop(" Errors occur while allocating memory.", kListing));
  } catch (const std::exception& e) {
    reportStop(sim, Stop(std::string(" INTERNAL ERROR: ") + e.what(), kListing));
  }
  return false;
}

// The console dialogue: prompt until an existing name file is given.
std::optional<std::string> promptForNameFile() {
  for (;;) {
    writeConsole(" Enter the name of the NAME FILE:");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (line.size() > 80) line.resize(80);
    std::string name = trimRight(line);
    if (fileExists(name)) return name;
    writeConsole(" File does not exist");
  }
}

int runInteractive(int argc, char** argv) {
  std::string name;
  if (argc > 1) {
    name = argv[1];
    if (!fileExists(name)) {
      writeConsole(" File does not exist");
      return 1;
    }
  } else {
    auto given = promptForNameFile();
    if (!given) return 1;
    name = *given;
  }
  return simulate(name) ? 0 : 1;
}

int runBatch() {
  UnitTable batch;
  UnitFile* control = nullptr;
  UnitFile* report = nullptr;
  try {
    control = &batch.open(kBatchControlUnit, kBatchControlFile, FileForm::Formatted,
                          FileAccess::Sequential, 0, FileStatus::Old);
    report = &batch.open(kBatchReportUnit, kBatchReportFile);
  } catch (const Stop& stop) {
    writeConsole(stop.message);
    return 1;
  }
  report->write(" VELDOR AQUIRON MODEL BATCH-MODE REPORT\n");
  std::string line;
  while (control->readLine(line)) {
    if (line.size() > 80) line.resize(80);
    std::string name = trimRight(line);
    if (name.find_first_not_of(' ') == std::string::npos) continue;
    // The name was taken above, so this padding affects only the echoed line.
    line.resize(80, ' ');
    writeLayout(*report, "(1X/1X,A)", line);
    if (!fileExists(name)) {
      report->write(" Specified name file does not exist.\n"
                    " Processing will continue with the next name file in aquiron.bf.\n");
      continue;
    }
    report->flush();
    // A stopped simulation ends the whole batch, whereas a missing name file is only skipped and
    // leaves the status at 0.
    if (!simulate(name)) return 1;
    report->write(" Normal termination of simulation.\n");
  }
  return 0;
}

}  // namespace

int runProgram(int argc, char** argv) {
  int status = fileExists(kBatchControlFile) ? runBatch() : runInteractive(argc, argv);
  std::fflush(stdout);
  return status;
}

}  // namespace aq
