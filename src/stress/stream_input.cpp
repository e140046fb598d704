// Stream input: the first record at allocate, and at every stress period the reach list with
// its widths, slopes and roughness, the tributaries and the diversions. All records are in
// fixed columns whatever the basic package's FREE option says. The network is checked as it is
// read, so that routing never takes its inflow from a segment it has not yet passed.
#include <algorithm>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/stream.h"

namespace aq {

namespace {

UnitFile& inputFile(Sim& sim) { return sim.units.at(sim.unitOf(kSTR)); }

// Reads one fixed-column record of the stream input; an error names the record. `what` is the
// record's name or a function that makes it, called only when the read fails, so the records
// read every period pay nothing for their names.
template <class What, class... T>
void readRecord(Sim& sim, What&& what, std::string_view layout, T&&... targets) {
  // All fixed-column records of this input pass through here. The line is fetched first and the
  // layout then applied to it, with the targets filled in the order of the layout's fields, so the
  // arguments of each call must follow the columns of its record.
  UnitFile& file = inputFile(sim);
  // The record's name is built inside this function, not before it: `what` may itself be a
  // function, and formatting a name for thousands of reaches that read well would be wasted work.
  auto context = [&] { return formatMessage("(1X,'STR INPUT: ERROR IN ',A)", contextText(what)); };
  readInContext(context, [&] {
    std::string line = nextInputLine(file, [&] { return "STR " + contextText(what); });
    readLayoutFromLine(line, file, layout, std::forward<T>(targets)...);
  });
}

// The name of record `number` of the period's list, as a function that makes it when asked.
auto periodRecord(const Sim& sim, std::string_view what, int number) {
  // The returned function keeps a reference to `sim` and only a view of the text in `what`, so
  // neither may end before it is called. The callers here pass string literals and use the
  // function within the same read.
  return [&sim, what, number] {
    return formatMessage("(A,I6,' OF STRESS PERIOD',I4)", what, number, sim.periodIndex);
  };
}

// Input that reads but cannot be simulated: the message, then the file and line of the record
// just read.
[[noreturn]] void rejectInput(Sim& sim, const std::string& message) {
  // The line number is that of the last line taken from the file, so a check must call this before
  // the next record is read; otherwise the message would point at the wrong line.
  const UnitFile& file = inputFile(sim);
  throw Stop(message + "\n" +
                 formatMessage("(1X,'READ FROM ',A,', LINE',I6)", file.describe(), file.lineNumber),
             kListing);
}

// Puts the stress period and the reach in front of the reason, then leaves the file and line to
// rejectInput. As it never returns, the checks that call it need no else branch.
[[noreturn]] void rejectNetwork(Sim& sim, int number, const std::string& why) {
  rejectInput(sim, formatMessage("(1X/1X,'STR INPUT, STRESS PERIOD',I4,', ',A,I6,': ',A)",
                                 sim.periodIndex, number == 0 ? "FIRST RECORD" : "REACH", number,
                                 why));
}

// Tests the reach just read, `r`, against the grid, the segment count and the reach before it,
// `previous`, which is null for the first one. Reaches 1, 2 and 4 of segment 1 followed by reach 1
// of segment 3 pass: numbers may skip but may not go back or repeat.
void checkReachPlace(Sim& sim, const Stream& pkg, int reach, const std::int32_t* r,
                     const std::int32_t* previous) {
  const int layer = r[kReachLayer], row = r[kReachRow], col = r[kReachColumn];
  // Layers, rows and columns count from 1, so 0 is as far outside the grid as a number beyond the
  // last one.
  if (layer < 1 || layer > sim.numLayers || row < 1 || row > sim.numRows || col < 1 ||
      col > sim.numCols) {
    rejectNetwork(sim, reach,
                  formatMessage("('THE CELL OF LAYER',I6,', ROW',I6,', COLUMN',I6,"
                                "' LIES OUTSIDE THE GRID OF',I6,' LAYERS,',I6,' ROWS AND',I6,"
                                "' COLUMNS')",
                                layer, row, col, sim.numLayers, sim.numRows, sim.numCols));
  }
  const int segment = r[kSegment], number = r[kReachNumber];
  if (segment < 1 || segment > pkg.segmentCount) {
    rejectNetwork(sim, reach, formatMessage("('SEGMENT',I6,' IS NOT ONE OF THE',I6,' SEGMENTS')",
                                            segment, pkg.segmentCount));
  }
  // The first reach has no predecessor to compare with, so its place is fixed outright, and the
  // return keeps the code below from using the null pointer.
  if (previous == nullptr) {
    if (segment != 1 || number != 1) {
      rejectNetwork(sim, reach, formatMessage("('THE LIST MUST BEGIN WITH REACH 1 OF SEGMENT 1,',"
                                              "' NOT REACH',I6,' OF SEGMENT',I6)",
                                              number, segment));
    }
    return;
  }
  const int lastSegment = previous[kSegment], lastNumber = previous[kReachNumber];
  // Segments in rising order make the position in the list the routing order, which checkSource
  // relies on when it compares first reaches.
  if (segment < lastSegment) {
    rejectNetwork(sim, reach, formatMessage("('SEGMENT',I6,' FOLLOWS SEGMENT',I6,"
                                            "': SEGMENTS MUST BE LISTED IN INCREASING ORDER')",
                                            segment, lastSegment));
  }
  if (segment > lastSegment && number != 1) {
    rejectNetwork(sim, reach, formatMessage("('SEGMENT',I6,' BEGINS WITH REACH',I6,"
                                            "' INSTEAD OF REACH 1')",
                                            segment, number));
  }
  // An equal number is refused as well as a smaller one, so no reach of a segment can be listed
  // twice.
  if (segment == lastSegment && number <= lastNumber) {
    rejectNetwork(sim, reach, formatMessage("('REACH',I6,' OF SEGMENT',I6,' FOLLOWS REACH',I6,"
                                            "': REACHES MUST BE LISTED IN INCREASING ORDER')",
                                            number, segment, lastNumber));
  }
}

// Stores each list record straight into the pool arrays, checks it against the one before, and
// only then prints it, so a rejected reach does not appear in the printed table.
void readReaches(Sim& sim, Stream& pkg, bool print) {
  UnitFile& out = sim.list();
  std::span<float> values = sim.view(pkg.reachValues);
  std::span<std::int32_t> index = sim.view(pkg.reachIndex);
  if (print) {
    writeLayout(out, "(' ',3X,'LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW      STREAM    "
                     "STREAMBED     STREAMBED BOT  STREAMBED TOP'/27X,'NUMBER   NUMBER          "
                     "         STAGE   CONDUCTANCE      ELEVATION      ELEVATION'/3X,110('-'))");
  }
  for (int reach = 1; reach <= pkg.reachCount; ++reach) {
    float* v = reachRecord(values, reach);
    // Each reach owns kReachIndexCount consecutive integers. Reach numbers start at 1, so reach 3
    // begins 2 * kReachIndexCount integers into the array.
    std::int32_t* r = index.data() + static_cast<std::size_t>(reach - 1) * kReachIndexCount;
    // kWidth is the position of the first channel value and serves here as a count: the real
    // fields of this record fill the values in front of the width. The spans must keep matching
    // the five integers and five reals of the layout.
    readRecord(sim, periodRecord(sim, "REACH", reach), "(5I5,F15.0,4F10.0)",
               std::span<std::int32_t>(r, kReachIndexCount), std::span<float>(v, kWidth));
    // The records are adjacent, so the previous reach lies kReachIndexCount integers back. Reach 1
    // has nothing before it, and stepping back from there would leave the array.
    checkReachPlace(sim, pkg, reach, r, reach == 1 ? nullptr : r - kReachIndexCount);
    if (print) {
      writeLayout(out, "(1X,3X,I4,2I7,2I9,7X,G11.4,G12.4,G11.4,4X,2G13.4)",
                  std::span<const std::int32_t>(r, kReachIndexCount),
                  std::span<const float>(v, kWidth));
    }
    // The slot may have held another reach in the last period, so its inflow, outflow and leakage
    // must not pass to the reach that now takes it.
    v[kFlowOut] = v[kFlowIn] = v[kLeakage] = 0.0f;
  }
}

// Width, slope and roughness of every reach, for the stages computed from the flow.
void readChannels(Sim& sim, Stream& pkg, bool print) {
  UnitFile& out = sim.list();
  std::span<float> values = sim.view(pkg.reachValues);
  std::span<const std::int32_t> index = sim.view(pkg.reachIndex);
  if (print) {
    writeLayout(out, "('0',3X,'LAYER',3X,'ROW',4X,'COL   ',' SEGMENT',3X,'REACH',8X,'STREAM',13X,"
                     "'STREAM',10X,'ROUGH'/27X,'NUMBER',3X,'NUMBER',8X,'WIDTH',14X,'SLOPE',10X,"
                     "'COEF.'/3X,110('-'))");
  }
  // One channel record is expected for each reach, in the order of the reach list, and carries no
  // reach number of its own; only its position ties it to its reach.
  for (int reach = 1; reach <= pkg.reachCount; ++reach) {
    float* v = reachRecord(values, reach);
    // Width, slope and roughness lie next to each other from kWidth on, so one span of three takes
    // the whole record.
    readRecord(sim, periodRecord(sim, "CHANNEL RECORD OF REACH", reach), "(3F10.0)",
               std::span<float>(v + kWidth, 3));
    // The stage relation divides by the width and the root of the slope.
    if (!(v[kWidth] > 0) || !(v[kSlope] > 0)) {
      // The test is written as "not greater than zero", so a value that is not a number is turned
      // away along with zero and negative ones.
      rejectNetwork(sim, reach, formatMessage("('WIDTH',1P,G13.5,' AND SLOPE',G13.5,"
                                              "' MUST BOTH BE POSITIVE TO COMPUTE STAGES')",
                                              v[kWidth], v[kSlope]));
    }
    if (print) {
      writeLayout(out, "(4X,I4,2I7,2I9,7X,G12.4,4X,G13.4,4X,G12.4)",
                  std::span<const std::int32_t>(reachNumbers(index, reach), kReachIndexCount),
                  std::span<const float>(v + kWidth, 3));
    }
  }
}

// A segment may take water only from a segment whose reaches the routing has already passed.
void checkSource(Sim& sim, const Stream& pkg, int segment, int source, const char* role) {
  // Zero in a tributary or diversion field means that no segment is named, so there is nothing to
  // check.
  if (source == 0) return;
  const int user = firstReachOfSegment(sim, pkg, segment);
  // A source outside 1 to segmentCount, negative numbers included, is not looked up but counted as
  // having no first reach, so it ends in the same rejection as a segment absent from the list.
  const int from = source >= 1 && source <= pkg.segmentCount ? firstReachOfSegment(sim, pkg, source) : 0;
  // With segment 1 at reaches 1 to 3 and segment 2 at reaches 4 and 5, segment 2 may draw on
  // segment 1, since 1 < 4. Segment 1 may not draw on segment 2, nor segment 2 on itself, since 4
  // < 4 fails.
  if (from > 0 && user > 0 && from < user) return;
  rejectInput(sim, formatMessage("(1X/1X,'STR INPUT, STRESS PERIOD',I4,': ',A,' SEGMENT',I6,' OF"
                                 " SEGMENT',I6,' IS NOT A SEGMENT LISTED BEFORE IT')",
                                 sim.periodIndex, role, source, segment));
}

// The water of a segment flows into one segment at most: a tributary named twice would be
// counted twice. `table` holds the rows read so far, the current one included.
void checkSingleOutlet(Sim& sim, const Stream& pkg, std::span<const std::int32_t> table,
                       int segment, int tributary) {
  // Unused fields of a row hold zero and may repeat freely.
  if (tributary <= 0) return;
  const std::size_t rowStart = static_cast<std::size_t>(segment - 1) * pkg.tributaryMax;
  int claims = 0, first = 0;
  // Scans the rows from segment 1 through the current one. With tributaryMax 3 and segment 4,
  // rowStart is 9 and entries 0 to 11 are searched; a match at entry 4 belongs to segment 4 / 3 +
  // 1 = 2.
  for (std::size_t n = 0; n < rowStart + pkg.tributaryMax; ++n) {
    if (table[n] != tributary) continue;
    if (++claims == 1) first = static_cast<int>(n / pkg.tributaryMax) + 1;
  }
  // The entry being checked is itself in the table and makes the first claim, so only a second one
  // is a conflict. That also catches a tributary named twice in one row.
  if (claims < 2) return;
  rejectInput(sim, formatMessage("(1X/1X,'STR INPUT, STRESS PERIOD',I4,': TRIBUTARY SEGMENT',I6,"
                                 "' OF SEGMENT',I6,' ALREADY FLOWS INTO SEGMENT',I6)",
                                 sim.periodIndex, tributary, segment, first));
}

// Fills one row of tributaryMax entries per segment. The caller enters only when tributaryMax is
// above zero, which the division by it in checkSingleOutlet needs.
void readTributaries(Sim& sim, Stream& pkg, bool print) {
  UnitFile& out = sim.list();
  std::span<std::int32_t> table = sim.view(pkg.tributaryTable);
  if (print) {
    writeLayout(out, "('0',30X,'MAXIMUM NUMBER OF TRIBUTARY STREAMS IS ',I5//,1X,20X,"
                     "'STREAM SEGMENT',15X,'TRIBUTARY STREAM SEGMENT NUMBERS')",
                pkg.tributaryMax);
  }
  for (int segment = 1; segment <= pkg.segmentCount; ++segment) {
    std::span<std::int32_t> row =
        table.subspan(static_cast<std::size_t>(segment - 1) * pkg.tributaryMax, pkg.tributaryMax);
    // A record is read for each segment, even for one that has no tributaries; its fields are then
    // zero.
    readRecord(sim, periodRecord(sim, "TRIBUTARY RECORD OF SEGMENT", segment), "(10I5)", row);
    // The whole row is in the table before its entries are checked, so a pair of equal entries is
    // found at the first of the two.
    for (std::int32_t t : row) {
      checkSource(sim, pkg, segment, t, "TRIBUTARY");
      checkSingleOutlet(sim, pkg, table, segment, t);
    }
    if (print) writeLayout(out, "(20X,I5,20X,10I5)", segment, std::span<const std::int32_t>(row));
  }
}

// Reads one source segment for each segment, zero for those that are not diversions, and notes
// where each diversion starts. It needs the reach list of the period, from which the first reaches
// and the flows asked are taken.
void readDiversions(Sim& sim, Stream& pkg, bool print) {
  UnitFile& out = sim.list();
  std::span<std::int32_t> source = sim.view(pkg.diversionSource);
  std::span<const float> values = sim.view(pkg.reachValues);
  if (print) {
    writeLayout(out, "('0',10X,'DIVERSION SEGMENT NUMBER',10X,'UPSTREAM SEGMENT NUMBER')");
  }
  for (int segment = 1; segment <= pkg.segmentCount; ++segment) {
    // A reference into the pool table, so the read below stores the source there directly.
    int& from = source[segment - 1];
    readRecord(sim, periodRecord(sim, "DIVERSION RECORD OF SEGMENT", segment), "(I10)", from);
    checkSource(sim, pkg, segment, from, "DIVERSION SOURCE");
    // A diversion takes its flow from its source; asking less than nothing would add water.
    const int first = from > 0 ? firstReachOfSegment(sim, pkg, segment) : 0;
    // Holds the first reach of a segment that draws on a source and 0 for the others, so a nonzero
    // entry also marks a diversion.
    pkg.diversionFirstReach[segment - 1] = first;
    // The flow a diversion asks for is the one given for its first reach in the list. Segments
    // without a source get 0 here and so pass the test below whatever flow they were given.
    const float asked = first > 0 ? reachRecord(values, first)[kSpecifiedFlow] : 0;
    if (asked < 0) {
      rejectInput(sim, formatMessage("(1X/1X,'STR INPUT, STRESS PERIOD',I4,': DIVERSION SEGMENT',"
                                     "I6,' ASKS A NEGATIVE FLOW',1P,G13.5,' OF SEGMENT',I6)",
                                     sim.periodIndex, segment, asked, from));
    }
    if (print) writeLayout(out, "(20X,I5,28X,I5)", segment, from);
  }
}

}  // namespace

// Reads the sizes and options, settles and checks them, and only then reserves storage, because
// the lengths of the pool arrays are computed from those numbers.
void streamAllocate(Sim& sim, Stream& pkg) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kSTR);
  writeLayout(out, "('0','STRM -- STREAM PACKAGE, VERSION 2, 12/18/90 ','INPUT READ FROM UNIT',I3)",
              unit);
  readRecord(sim, "FIRST RECORD", "(5I10,F10.0,2I10)", pkg.maxReaches, pkg.segmentCount,
             pkg.tributaryMax, pkg.diversionFlag, pkg.stageOption, pkg.stageConstant,
             pkg.leakageUnit, pkg.outflowUnit);
  // A negative count is treated as zero, so no reservation below gets a negative length. With zero
  // reaches, streamReadPrepare returns at once and reads no period records.
  pkg.maxReaches = std::max(pkg.maxReaches, 0);
  pkg.segmentCount = std::max(pkg.segmentCount, 0);
  // Unlike the two counts above, a negative value here stops the run; it would otherwise give the
  // tributary table a negative length.
  if (pkg.tributaryMax < 0) {
    throw Stop(formatMessage("(1X/1X,'STR INPUT ON ',A,': THE MAXIMUM NUMBER OF TRIBUTARIES',I10,"
                             "' IS NEGATIVE')",
                             inputFile(sim).describe(), pkg.tributaryMax),
               kListing);
  }
  // The stage relation divides by the constant: none would make every stage infinite.
  if (pkg.stageOption > 0 && !(pkg.stageConstant > 0)) {
    rejectInput(sim, formatMessage("(1X/1X,'STR INPUT: THE STAGE CONSTANT',1P,G13.5,"
                                   "' MUST BE POSITIVE TO COMPUTE STAGES')",
                                   pkg.stageConstant));
  }
  // No reach exists until a period lists some, so a first period that asks to reuse the last list
  // finds an empty one.
  pkg.reachCount = 0;
  writeLayout(out, "(' ','MAXIMUM OF',I5,' STREAM NODES'//,1X,'NUMBER OF STREAM SEGMENTS IS ',"
                   "I5//,1X,'NUMBER OF STREAM TRIBUTARIES IS ',I5//)",
              pkg.maxReaches, pkg.segmentCount, pkg.tributaryMax);
  if (pkg.diversionFlag > 0) writeLayout(out, "(' ','DIVERSIONS FROM STREAMS HAVE BEEN SPECIFIED')");
  if (pkg.stageOption > 0) {
    writeLayout(out, "(' ','STREAM STAGES WILL BE CALCULATED USING A CONSTANT OF  ',F10.4)",
                pkg.stageConstant);
  }
  if (pkg.leakageUnit > 0) {
    writeLayout(out, "(1X,'CELL BUDGETS WILL BE SAVED ON UNITS',I3,'AND',I3)", pkg.leakageUnit,
                pkg.outflowUnit);
  }
  // The pool position before the first reservation, from which writePoolUse can tell how much this
  // package took.
  const std::int64_t first = sim.pool.next;
  // The counts are widened to 64 bits before they are multiplied: 50000 segments with 50000
  // tributaries each make 2500000000 entries, more than a 32-bit integer holds.
  const std::int64_t reaches = pkg.maxReaches, segments = pkg.segmentCount;
  pkg.reachValues = sim.pool.reserve<float>(kReachValueCount * reaches);
  pkg.reachIndex = sim.pool.reserve<std::int32_t>(kReachIndexCount * reaches);
  pkg.tributaryTable = sim.pool.reserve<std::int32_t>(pkg.tributaryMax * segments);
  pkg.segmentOutflow = sim.pool.reserve<float>(segments);
  pkg.diversionSource = sim.pool.reserve<std::int32_t>(segments);
  pkg.diversionShort = sim.pool.reserve<std::int32_t>(segments);
  pkg.diversionFirstReach.assign(static_cast<std::size_t>(segments), 0);
  writePoolUse(sim, first,
               {.used = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR STREAMS')",
                .total = "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I7)"});
}

// Takes the count record of a stress period and acts on its sign: negative keeps the last network,
// zero leaves no reaches, and positive reads a new network in full.
void streamReadPrepare(Sim& sim, Stream& pkg) {
  if (pkg.maxReaches == 0) return;
  UnitFile& out = sim.list();
  int count = 0, listingFlag = 0;
  auto countRecord = [&] {
    return formatMessage("('COUNT RECORD OF STRESS PERIOD',I4)", sim.periodIndex);
  };
  // printSuppress is read ahead of the test for reuse, so it takes its new value even in a period
  // that keeps the old reaches.
  readRecord(sim, countRecord, "(3I10)", count, listingFlag, pkg.printSuppress);
  // Leaving before anything is cleared is what preserves the reaches, tributaries and diversions
  // of the last period.
  if (count < 0) {
    writeLayout(out, "('0','REUSING STREAM NODES FROM LAST STRESS PERIOD')");
    return;
  }
  // The pool arrays were reserved for maxReaches, so a longer list would run past their end.
  if (count > pkg.maxReaches) {
    throw Stop(formatMessage("('0','NSTREM(',I4,') IS GREATER THAN MXSTRM(',I4,')')", count,
                             pkg.maxReaches),
               kListing);
  }
  pkg.reachCount = count;
  // Zero prints the input tables; a nonzero flag suppresses them but not the checks.
  const bool print = listingFlag == 0;
  if (print) writeLayout(out, "('0'//,1X,I5,' STREAM NODES')", count);
  if (count == 0) return;
  // The reach list comes first because the checks of tributaries and diversions look up the first
  // reach of a segment in it. The order of these reads is also the order of the records in the
  // file.
  readReaches(sim, pkg, print);
  if (pkg.stageOption > 0) readChannels(sim, pkg, print);
  // The tables are cleared even if their records are not read below: with diversionFlag at zero,
  // each source must be 0 and not what an earlier use of the pool left there.
  for (const auto& a : {pkg.tributaryTable, pkg.diversionSource, pkg.diversionShort}) {
    std::span<std::int32_t> v = sim.view(a);
    std::fill(v.begin(), v.end(), 0);
  }
  std::fill(pkg.diversionFirstReach.begin(), pkg.diversionFirstReach.end(), 0);
  // Segments the routing has not reached yet carry nothing rather than what the pool held.
  std::span<float> outflow = sim.view(pkg.segmentOutflow);
  std::fill(outflow.begin(), outflow.end(), 0.0f);
  if (pkg.tributaryMax > 0) readTributaries(sim, pkg, print);
  if (pkg.diversionFlag > 0) readDiversions(sim, pkg, print);
}

}  // namespace aq
