/*
 * Holds listed cells at heads that move linearly from a start to an end value over a stress
 * period. Allocation reserves room for the largest list; at each period a new list is read or the
 * last one kept, and listed active cells are marked as constant head in IBOUND. Advancing then
 * writes the interpolated heads into both the new and the old head arrays. It depends on the
 * period length set while preparing the period and on the current period time, so it must follow
 * both.
 */
#include "stress/chd.h"

#include <cstdlib>
#include <span>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/list_input.h"
#include "stress/period_length.h"

namespace aq {

namespace {

constexpr std::string_view kCode = "CHD";

// Reads one list line into the five floats of its entry: layer, row, column, start head, end head.
// The position is checked against the grid before it is echoed or stored, so later lookups can
// index with it.
void readEntry(Sim& sim, int unit, int entry, int count, float* values) {
  UnitFile& file = sim.units.at(unit);
  int layer = 0, row = 0, col = 0;
  float start = 0, end = 0;
  auto context = [&] { return listEntryContext(sim, kCode, entry, count); };
  auto name = [&] { return listEntryName(sim, kCode, entry); };
  readInContext(context, [&] {
    std::string line = nextInputLine(file, name);
    readLayoutFromLine(line, file, "(3I10,2F10.0)", layer, row, col, start, end);
  });
  checkCellInGrid(sim, name, layer, row, col, file);
  writeLayout(sim.list(), "(1X,15X,I4,I9,I8,G13.4,G14.4)", layer, row, col, start, end);
  // The position shares a float array with the heads; whole numbers up to 16,777,216 are held
  // exactly in single precision.
  values[0] = static_cast<float>(layer);
  values[1] = static_cast<float>(row);
  values[2] = static_cast<float>(col);
  values[3] = start;
  values[4] = end;
}

}  // namespace

void chdAllocate(Sim& sim, Chd& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kCHD);
  writeLayout(out, "('0','CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87',' INPUT READ FROM UNIT',I3)",
              unit);
  // Starting from no cells makes a reuse request in the first period harmless: there is no list to
  // run, and advancing returns at once.
  pkg.count = 0;
  UnitFile& file = sim.units.at(unit);
  readInContext(formatMessage("(1X,A,' INPUT: ERROR IN THE FIRST RECORD')", kCode), [&] {
    std::string line = nextInputLine(file, "CHD FIRST RECORD");
    readLayoutFromLine(line, file, "(I10)", pkg.maxCount);
  });
  // Only a negative maximum is refused; zero is accepted and reserves no entries.
  if (pkg.maxCount < 0) {
    throw Stop(formatMessage("(1X/1X,'CHD INPUT ON ',A,': THE MAXIMUM NUMBER OF CONSTANT-HEAD',"
                             "' CELLS',I10,' IS NEGATIVE')",
                             file.describe(), pkg.maxCount),
               kListing);
  }
  writeLayout(out,
              "(' ','A TOTAL OF',I5,' CONSTANT-HEAD CELLS MAY BE',' SPECIFIED EACH STRESS "
              "PERIOD.')",
              pkg.maxCount);
  const std::int64_t first = sim.pool.next;
  pkg.entries = sim.pool.reserve<float>(static_cast<std::int64_t>(kChdEntryWidth) * pkg.maxCount);
  writePoolUse(sim, first,
               {.used = "(1X,I6,' ELEMENTS IN X ARRAY ARE USED FOR CONSTANT','-HEAD CELLS')",
                .total = "(1X,I6,' ELEMENTS OF X ARRAY USED OUT OF',I7)"});
}

void chdReadPrepare(Sim& sim, Chd& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kCHD);
  const int count = readListCount(sim, kCode, unit, false);
  // A negative count asks for reuse and leaves both the stored count and the entries as they were.
  if (count < 0) {
    writeLayout(out, "('0','REUSING CONSTANT-HEAD CELLS FROM LAST STRESS',' PERIOD')");
    // A reused list runs over this period's own length and stepping, so that the heads still
    // reach their ending values at the end of the period.
    if (pkg.count > 0) sim.stepPeriodLength = periodLengthFromSteps(sim);
    return;
  }
  // This test must come before any entry is read, because the pool array has room for only
  // maxCount of them.
  if (count > pkg.maxCount) {
    const UnitFile& file = sim.units.at(unit);
    throw Stop(formatMessage("(1X/1X,'CHD INPUT, STRESS PERIOD',I4,':',I6,' CONSTANT-HEAD CELLS',"
                             "' ARE MORE THAN THE MAXIMUM OF',I6/1X,'READ FROM ',A,', LINE',I6)",
                             sim.periodIndex, count, pkg.maxCount, file.describe(),
                             file.lineNumber),
               kListing);
  }
  pkg.count = count;
  writeLayout(out, "('0'//,1X,I5,' SPECIFIED-HEAD CELLS')", count);
  // With an empty list no heads are written this period, but cells marked in earlier periods keep
  // their constant-head codes.
  if (count == 0) return;
  writeLayout(out, "('0',15X,'LAYER',5X,'ROW',5X,'COL   STRT HEAD   ENDING HEAD'/1X,15X,48('-'))");
  std::span<float> entries = sim.view(pkg.entries);
  std::span<std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  for (int entry = 1; entry <= count; ++entry) {
    float* values = entries.data() + static_cast<std::size_t>(entry - 1) * kChdEntryWidth;
    readEntry(sim, unit, entry, count, values);
    std::int32_t& code = ibound[listCell(sim, values)];
    // An inactive cell stays inactive; a variable-head cell becomes constant head for good.
    if (code != 0) code = -std::abs(code);
  }
  // Only a period with cells sets the length: without any, the reservoirs' own stands.
  sim.stepPeriodLength = periodLengthFromSteps(sim);
}

void chdAdvance(Sim& sim, Chd& pkg) {
  if (pkg.count <= 0) return;
  // Example: with length 10 and period time 2.5 the fraction is 0.25, so a head going from 100 to
  // 90 stands at 97.5. The length must be nonzero; it was set when the list was read or reused.
  const float fraction = (1.0f / sim.stepPeriodLength) * sim.periodTime;
  std::span<const float> entries = sim.view(pkg.entries);
  std::span<double> headNew = sim.view(sim.arrays.headNew);
  std::span<float> headOld = sim.view(sim.arrays.headOld);
  for (int entry = 0; entry < pkg.count; ++entry) {
    const float* values = entries.data() + static_cast<std::size_t>(entry) * kChdEntryWidth;
    const float start = values[3], end = values[4];
    const float head = (end - start) * fraction + start;
    const std::size_t cell = listCell(sim, values);
    // Writing both arrays leaves no head change at the cell between the old and new time levels.
    // If a cell is listed twice, the later entry wins.
    headNew[cell] = head;
    headOld[cell] = head;
  }
}

}  // namespace aq
