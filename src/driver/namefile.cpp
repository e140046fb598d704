#include "driver/namefile.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "io/layout.h"
#include "io/stop.h"
#include "io/words.h"

namespace aq {

namespace {

struct Entry {
  std::string type;  // folded to upper case
  int unit = 0;
  std::string fileName;
  bool direct = false;
  int recordLength = 0;  // bytes
};

bool isBlank(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

enum class LineKind { Comment, Blank, Entry };

// Fits a line of the name file to the line length and tells what it holds. A comment is kept
// whole; an entry loses column 80.
LineKind prepareLine(std::string& line) {
  fitLine(line);
  if (line[0] == '#') return LineKind::Comment;
  line[kLineLength - 1] = ' ';
  return isBlank(line) ? LineKind::Blank : LineKind::Entry;
}

// A file name that opens with a quote and never closes it would run, blanks and all, to the
// end of the line, and a file of that name would be created.
void checkQuoteClosed(const std::string& line, int column, const Sim& sim, int lineNumber) {
  const std::size_t last = kLineLength - 1;  // the 80th column is ignored
  const std::size_t first = line.find_first_not_of(" ,", static_cast<std::size_t>(column - 1));
  if (first >= last || line[first] != '\'') return;
  const std::size_t close = line.find('\'', first + 1);
  if (close < last) return;
  throw Stop(formatMessage("(1X,'THE QUOTE BEFORE THE FILE NAME IS NOT CLOSED IN LINE',I4,"
                           "' OF THE NAME FILE:'/1X,A)",
                           lineNumber, line.substr(0, line.find_last_not_of(' ') + 1)),
             sim.listUnit);
}

// Splits an entry into its words. Conversion errors go to the listing once it is open.
Entry parseEntry(std::string& line, const Sim& sim, int lineNumber) {
  Entry e;
  int column = 1, start = 0, end = 0, ival = 0;
  float rval = 0;
  parseWord(line, column, start, end, kWordUpper, ival, rval, 0, kNameFileUnit);
  e.type = std::string(wordText(line, start, end));
  parseWord(line, column, start, end, kWordInteger, e.unit, rval, sim.listUnit, kNameFileUnit);
  checkQuoteClosed(line, column, sim, lineNumber);
  parseWord(line, column, start, end, kWordAsIs, ival, rval, 0, kNameFileUnit);
  e.fileName = std::string(wordText(line, start, end));
  parseWord(line, column, start, end, kWordUpper, ival, rval, 0, kNameFileUnit);
  if (wordIs(line, start, end, "DIRECT")) {
    e.direct = true;
    parseWord(line, column, start, end, kWordInteger, e.recordLength, rval, sim.listUnit,
              kNameFileUnit);
  }
  return e;
}

// Units 97 to 99 belong to the batch files and the name file itself, and unit 0 is the
// console: a file placed on one of them would take the place of the file already there.
void checkUnit(const Entry& e, int messageUnit) {
  if (e.unit <= 0 || (e.unit >= kBatchReportUnit && e.unit <= kNameFileUnit)) {
    throw Stop(formatMessage("(1X,'ILLEGAL UNIT NUMBER IN NAME FILE:',I6,' FOR FILE ',A)",
                             e.unit, e.fileName),
               messageUnit);
  }
}

// A unit holds one file: a second entry on a unit already in use would close the first file
// and send its reads or writes to the second one (an input file named after the listing's
// unit would be overwritten by the listing).
void checkUnitFree(Sim& sim, const Entry& e) {
  const UnitFile* used = sim.units.find(e.unit);
  if (!used) return;
  throw Stop(formatMessage("(1X,'UNIT',I4,' OF FILE ',A,' IS ALREADY USED BY FILE ',A,"
                           "' IN THE NAME FILE')",
                           e.unit, e.fileName, used->name),
             sim.listUnit);
}

// A file holds one unit: two units writing one file would overwrite each other's records.
// The units 97 to 99 of the batch files and the name file are not the name file's own.
void checkFileFree(Sim& sim, const Entry& e) {
  const UnitFile* used = sim.units.findFile(e.fileName, 1, kBatchReportUnit - 1);
  if (!used) return;
  throw Stop(formatMessage("(1X,'FILE ',A,' OF UNIT',I4,' IS ALREADY OPEN ON UNIT',I4,' AS ',A,"
                           "' IN THE NAME FILE')",
                           e.fileName, e.unit, used->unit, used->name),
             sim.listUnit);
}

// The listing is written from its first line on; an existing file that a later entry names
// as well (a package's input, say) would be lost before that entry could be refused. Entries
// that do not parse are left for the reading that follows to report.
void refuseListingOverAnotherEntry(const Sim& sim, const Entry& listing,
                                   std::span<const std::pair<std::string, int>> later) {
  if (!fileExists(listing.fileName)) return;
  // Each line is parsed in a copy: parsing folds words to upper case, and the reading that
  // follows sees the lines as written.
  std::string line;
  for (const auto& [text, lineNumber] : later) {
    line = text;
    if (prepareLine(line) != LineKind::Entry) continue;
    Entry e;
    try {
      e = parseEntry(line, sim, lineNumber);
    } catch (const Stop&) {
      continue;
    }
    if (e.fileName.empty() || !sameFile(e.fileName, listing.fileName)) continue;
    throw Stop(formatMessage("(1X,'THE LISTING FILE ',A,' IS ALSO NAMED FOR UNIT',I4,' IN LINE',"
                             "I4,' OF THE NAME FILE:'/1X,'THE LISTING WOULD OVERWRITE IT')",
                             listing.fileName, e.unit, lineNumber),
               kConsole);
  }
}

void openListing(Sim& sim, const Entry& e) {
  checkUnit(e, kConsole);
  sim.listUnit = e.unit;
  UnitFile& list = sim.units.open(e.unit, e.fileName);
  writeLayout(list, "(1X,'LISTING FILE: ',A/25X,'UNIT',I4)", e.fileName, e.unit);
}

void openDataOrPackage(Sim& sim, const Entry& e) {
  FileForm form = FileForm::Formatted;
  if (e.type == "BAS") {
    sim.basicUnit = e.unit;
  } else if (e.type == "DATA(BINARY)") {
    form = FileForm::Unformatted;
  } else if (e.type != "DATA") {
    int slot = slotOfType(e.type);
    if (slot == 0) {
      throw Stop(formatMessage("(1X,'ILLEGAL FILE TYPE IN NAME FILE: ',A)", e.type),
                 sim.listUnit);
    }
    sim.packageUnits[slot] = e.unit;
  }
  checkUnit(e, sim.listUnit);
  checkUnitFree(sim, e);
  checkFileFree(sim, e);
  UnitFile& list = sim.list();
  if (e.direct) {
    writeLayout(list,
                "(1X/1X,'OPENING ',A/1X,'FILE TYPE:',A,'   UNIT',I4,'   DIRECT ACCESS',I10)",
                e.fileName, e.type, e.unit, e.recordLength);
  } else {
    writeLayout(list, "(1X/1X,'OPENING ',A/1X,'FILE TYPE:',A,'   UNIT',I4)", e.fileName, e.type,
                e.unit);
  }
  // The listing is open by now: a file that cannot be opened is reported there.
  try {
    sim.units.open(e.unit, e.fileName, form,
                   e.direct ? FileAccess::Direct : FileAccess::Sequential, e.recordLength);
  } catch (const Stop& stop) {
    throw Stop(stop.message, sim.listUnit);
  }
}

}  // namespace

void readNameFile(Sim& sim) {
  sim.listUnit = 0;
  sim.basicUnit = 0;
  sim.packageUnits.fill(0);
  UnitFile& nameFile = sim.units.at(kNameFileUnit);
  std::vector<std::pair<std::string, int>> lines;
  for (std::string text; nameFile.readLine(text);) lines.emplace_back(text, nameFile.lineNumber);
  bool anyEntry = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string& line = lines[n].first;
    const LineKind kind = prepareLine(line);
    if (kind == LineKind::Comment) {
      if (sim.listUnit > 0) writeLayout(sim.list(), "(A)", line);
      continue;
    }
    if (kind == LineKind::Blank) continue;
    Entry e = parseEntry(line, sim, lines[n].second);
    if (!anyEntry) {
      if (e.type != "LIST") throw Stop(" FIRST ENTRY IN NAME FILE MUST BE \"LIST\".", kConsole);
      anyEntry = true;
      refuseListingOverAnotherEntry(sim, e, std::span(lines).subspan(n + 1));
      openListing(sim, e);
      continue;
    }
    openDataOrPackage(sim, e);
  }
  if (!anyEntry) throw Stop(" NAME FILE IS EMPTY.", kConsole);
  if (sim.basicUnit == 0) throw Stop(" BAS PACKAGE FILE HAS NOT BEEN OPENED.", sim.listUnit);
  sim.units.close(kNameFileUnit);
}

}  // namespace aq
