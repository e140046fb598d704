// A whole run of the program on a steady 100 x 100 x 100 model: confined layers whose
// transmissivity has a logarithm with standard deviation 1.5, a constant-head first column,
// six pumping wells, solved by the conjugate-gradient solver with the modified incomplete
// Cholesky preconditioner under the call rule (a step converges when a call closes at its
// first inner iteration). The same model run with a single call of one inner iteration that
// closes at once gives the time of everything but the iterations: input, set-up, budget and
// output. The counters give the run's inner iterations and its time per inner iteration, to
// set beside the conjugate-gradient benchmark's figure of the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "driver/driver.h"

namespace {

constexpr int kSide = 100;
const char* const kDirectory = "/tmp/aquiron_run_bench";

// Normal deviates from a fixed seed (Box-Muller on a linear congruential sequence).
class Deviates {
 public:
  double next() {
    const double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  double uniform() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(seed_ >> 11) + 0.5) / 9007199254740992.0;
  }
  unsigned long long seed_ = 20261231;
};

void writeFile(const std::string& name, const std::string& text) {
  std::ofstream(std::string(kDirectory) + "/" + name) << text;
}

// One layer array in free form, ten values to a line.
template <class Value>
void appendLayer(std::string& out, const char* control, Value&& valueAt) {
  out += control;
  out += '\n';
  char text[32];
  for (int n = 0; n < kSide * kSide; ++n) {
    std::snprintf(text, sizeof text, n % 10 == 9 ? "%s\n" : "%s ", valueAt(n).c_str());
    out += text;
  }
}

std::string number(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The model files; `records` is the conjugate-gradient package file.
void writeModel(const std::string& pcgRecords) {
  std::filesystem::create_directories(kDirectory);
  writeFile("model.nam",
            "LIST   6 model.lst\nBAS    1 model.bas\nBCF   11 model.bcf\nWEL   12 model.wel\n"
            "PCG   19 model.pcg\nOC    22 model.oc\nDATA(BINARY) 30 model.hds\n");
  std::string bas = "Steady heterogeneous aquifer of a million cells\nSix wells, a constant-head "
                    "column on the west\n       100       100       100         1         4\n"
                    "\n         0         0\n";
  for (int k = 0; k < kSide; ++k) {
    appendLayer(bas, "INTERNAL 1 (FREE) -1",
                [](int n) { return std::string(n % kSide == 0 ? "-1" : "1"); });
  }
  bas += "   -999.99\n";
  for (int k = 0; k < kSide; ++k) {
    appendLayer(bas, "INTERNAL 1.0 (FREE) -1",
                [](int n) { return std::string(n % kSide == 0 ? "100.00" : "95.00"); });
  }
  bas += "       1.0         1       1.0\n";
  writeFile("model.bas", bas);

  std::string bcf = "         1         0    -1.E30         0       1.0         1         0\n";
  for (int k = 0; k < kSide; ++k) bcf += k % 40 == 39 || k == kSide - 1 ? " 0\n" : " 0";
  bcf += "CONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 100.0\n";
  Deviates lnT;
  for (int k = 0; k < kSide; ++k) {
    appendLayer(bcf, "INTERNAL 1.0 (FREE) -1",
                [&](int) { return number("%.5g", 100.0 * std::exp(1.5 * lnT.next())); });
    if (k < kSide - 1) {
      appendLayer(bcf, "INTERNAL 1.0 (FREE) -1",
                  [&](int) { return number("%.5g", 0.01 * std::exp(1.5 * lnT.next())); });
    }
  }
  writeFile("model.bcf", bcf);

  std::string wel = "         6         0\n         6\n";
  const int wells[6][3] = {{20, 30, 40}, {50, 50, 50}, {80, 70, 60},
                           {35, 85, 75}, {65, 15, 90}, {95, 45, 25}};
  for (const auto& w : wells) {
    char line[64];
    std::snprintf(line, sizeof line, "%10d%10d%10d%10s\n", w[0], w[1], w[2], "-500.");
    wel += line;
  }
  writeFile("model.wel", wel);
  writeFile("model.pcg", pcgRecords);
  writeFile("model.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
}

// The run's inner iterations, from the listing's count line.
int innerIterations() {
  std::ifstream list(std::string(kDirectory) + "/model.lst");
  std::string line;
  int total = 0;
  while (std::getline(list, line)) {
    const std::size_t at = line.find(" TOTAL ITERATIONS");
    if (at != std::string::npos) total = std::stoi(line.substr(0, at));
  }
  return total;
}

// Runs the program on the model in its directory with the console lines sent to /dev/null;
// returns the seconds the run took, or a negative number when it did not end normally.
double runSeconds() {
  const int home = open(".", O_RDONLY);
  if (chdir(kDirectory) != 0) return -1.0;
  char program[] = "aquiron";
  char name[] = "model.nam";
  char* argv[] = {program, name, nullptr};
  int status = 0;
  double took = 0;
  {
    const aq::bench::SilentStdout silent;
    const auto start = std::chrono::steady_clock::now();
    status = aq::runProgram(2, argv);
    took = aq::bench::secondsSince(start);
  }
  if (fchdir(home) != 0) return -1.0;
  close(home);
  return status == 0 ? took : -1.0;
}

void BM_WholeSteadyRun(benchmark::State& state) {
  const bool full = state.range(0) == 1;
  // The full solve closes on 1e-4 in head and 1e-2 in flow; the other closes at once.
  writeModel(full ? "        50       400         1\n    1.0E-4    1.0E-2       1.0         0"
                    "         1         1       1.0\n"
                  : "         1         1         1\n     1.E30     1.E30       1.0         0"
                    "         1         1       1.0\n");
  double seconds = 0;
  for (auto _ : state) {
    const double took = runSeconds();
    if (took < 0) {
      state.SkipWithError("the run did not end normally");
      return;
    }
    seconds += took;
    state.SetIterationTime(took);
  }
  const int inner = innerIterations();
  state.counters["inner_iters"] = inner;
  state.counters["ms_per_inner_iter"] = inner > 0 ? 1e3 * seconds / state.iterations() / inner : 0;
}

BENCHMARK(BM_WholeSteadyRun)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
