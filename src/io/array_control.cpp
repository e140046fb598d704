/*
 * Decodes the record in front of each input array into an ArrayControl: where the values are,
 * their multiplier, read format and print code. readArrayControl takes one line and offers it
 * first to decodeFree, which walks it word by word through Words; when the first word is no
 * keyword, decodeFixed reads the same line by columns. Both leave the format blank-padded, so
 * later tests go through format(), which trims it. Failures travel as Stop exceptions that gain
 * the array's name on the way out and keep their original unit.
 */
#include "io/array_control.h"

#include "io/layout.h"
#include "io/words.h"

namespace aq {

namespace {

// Shortens the view without copying, so the result points into the caller's text; an all-blank
// string gives an empty view. Only spaces count as blanks.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Pads but never cuts: "(FREE)" gains 14 blanks, while a format longer than 20 characters stays
// whole.
std::string padded20(std::string_view word) {
  std::string s(word);
  if (s.size() < 20) s.resize(20, ' ');
  return s;
}

// Walks the words of a free-form control record; a word that should be a number and is not
// stops the run with the conversion message, to the listing, naming the input unit.
class Words {
 public:
  // The line is copied, so the scan works on its own text and decodeFixed still gets the record as
  // it was read.
  Words(std::string line, const ArrayInput& in) : line_(std::move(line)), in_(in) {}

  std::string_view next(int convert) {
    parseWord(line_, column_, start_, end_, convert, int_, real_, in_.listUnit, in_.inputUnit);
    return wordText(line_, start_, end_);
  }
  // Tests the word found by the last next() without moving on, so several keywords can be tried
  // against one word.
  bool nextIs(std::string_view keyword) const { return wordIs(line_, start_, end_, keyword); }
  int integer() {
    next(kWordInteger);
    return int_;
  }
  float real() {
    next(kWordReal);
    return real_;
  }

 private:
  std::string line_;
  // Held by reference: the ArrayInput must outlive this object.
  const ArrayInput& in_;
  // The scan position, 1-based, is kept between calls; words must therefore be asked for in the
  // order they stand in the record.
  int column_ = 1, start_ = 0, end_ = 0, int_ = 0;
  float real_ = 0;
};

// Sets only the multiplier that matches the kind; the other keeps its default of 0.
void readMultiplier(Words& words, ArrayKind kind, ArrayControl& c) {
  if (kind == ArrayKind::Int2D) {
    c.intMultiplier = words.integer();
  } else {
    c.multiplier = words.real();
  }
}

// Must follow readMultiplier, because the format and print code are the next two words of the
// record.
void readFormatAndPrintCode(Words& words, ArrayControl& c) {
  c.readFormat = padded20(trimRight(words.next(kWordUpper)));
  c.printCode = words.integer();
}

// A keyword record; false when the first word is none of the keywords.
bool decodeFree(const std::string& line, const ArrayInput& in, ArrayKind kind, ArrayControl& c) {
  Words words(line, in);
  words.next(kWordUpper);
  if (words.nextIs("CONSTANT")) {
    // A constant needs no format or print code, so the record ends after the multiplier and both
    // fields keep their defaults.
    c.locator = 0;
    readMultiplier(words, kind, c);
    return true;
  }
  if (words.nextIs("INTERNAL")) {
    // The values follow in the same unit as the control record itself.
    c.locator = in.inputUnit;
  } else if (words.nextIs("EXTERNAL")) {
    c.locator = words.integer();
  } else if (words.nextIs("OPEN/CLOSE")) {
    c.openCloseFile = std::string(trimRight(words.next(kWordAsIs)));
    c.locator = kOpenCloseUnit;
  } else {
    // Nothing in c has been changed yet, so decodeFixed starts from the defaults.
    return false;
  }
  readMultiplier(words, kind, c);
  readFormatAndPrintCode(words, c);
  return true;
}

// Both layouts share their columns: 1-10 locator, 11-20 multiplier, 21-40 format, 41-50 print
// code. Only the type of the multiplier differs.
void decodeFixed(const std::string& line, UnitFile& file, ArrayKind kind, std::string_view title,
                 int layer, ArrayControl& c) {
  std::string format;
  try {
    if (kind == ArrayKind::Int2D) {
      readLayoutFromLine(line, file, "(I10,I10,A20,I10)", c.locator, c.intMultiplier, format,
                         c.printCode);
    } else {
      readLayoutFromLine(line, file, "(I10,F10.0,A20,I10)", c.locator, c.multiplier, format,
                         c.printCode);
    }
  } catch (const Stop& s) {
    // The new message names the array, then shows the record, then gives the original reason.
    // One-dimensional arrays never get a layer number here.
    std::string text =
        kind != ArrayKind::Real1D && layer > 0
            ? formatLayout(
                  "(1X/1X,'ERROR READING ARRAY CONTROL RECORD FOR ',A,' FOR LAYER',I4,':')", title,
                  layer)
            : formatLayout("(1X/1X,'ERROR READING ARRAY CONTROL RECORD FOR ',A,':')", title);
    text += formatMessage("(1X,A)", line);
    throw Stop(text + "\n" + s.message, s.unit);
  }
  c.readFormat = padded20(format);
}

}  // namespace

std::string_view ArrayControl::format() const { return trimRight(readFormat); }

bool ArrayControl::isFree() const { return format() == "(FREE)"; }

// "  HEAD" with layer 3 gives "HEAD FOR LAYER   3"; layer 0 gives the bare title.
std::string describeArray(std::string_view title, int layer) {
  std::string name(trimLeft(trimRight(title)));
  if (layer > 0) return formatMessage("(A,' FOR LAYER',I4)", name, layer);
  if (layer < 0) return name + " FOR CROSS SECTION";
  return name;
}

void stopInArray(const Stop& stop, const std::string& context) {
  const std::string& m = stop.message;
  // The leading empty line is cut off with substr(2) and put back in front of the context, so it
  // appears once and stays first.
  if (m.rfind(" \n", 0) == 0) throw Stop(" \n" + context + "\n" + m.substr(2), stop.unit);
  throw Stop(context + "\n" + m, stop.unit);
}

ArrayControl readArrayControl(const ArrayInput& in, ArrayKind kind, std::string_view title,
                              int layer) {
  UnitFile& file = in.units.at(in.inputUnit);
  std::string line;
  if (!file.readLine(line)) {
    throw Stop(formatMessage("(1X,'END OF FILE ON ',A,' AFTER LINE',I6,"
                             "': NO ARRAY CONTROL RECORD FOR ',A)",
                             file.describe(), file.lineNumber, describeArray(title, layer)),
               kListing);
  }
  ArrayControl c;
  c.line = line;
  c.lineNumber = file.lineNumber;
  bool keywordForm = false;
  try {
    // Only the keyword decoding is wrapped here: decodeFixed names the array in its own message,
    // and wrapping it too would name it twice.
    keywordForm = decodeFree(line, in, kind, c);
  } catch (const Stop& s) {
    stopInArray(s, formatMessage("(1X,'ERROR IN THE ARRAY CONTROL RECORD FOR ',A,"
                                 "' ON LINE',I6,' OF ',A,':')",
                                 describeArray(title, layer), file.lineNumber, file.describe()));
  }
  if (!keywordForm) decodeFixed(line, file, kind, title, layer, c);
  // A keyword record asks for binary values by the word (BINARY); a fixed-form record by a
  // negative unit alone.
  if (keywordForm && c.format() == "(BINARY)" && c.locator > 0) {
    if (kind == ArrayKind::Real1D) {
      throw Stop(formatMessage("(1X,'ERROR IN THE ARRAY CONTROL RECORD FOR ',A,' ON LINE',I6,"
                               "' OF ',A,':'/1X,'A ONE-DIMENSIONAL ARRAY CANNOT BE READ AS "
                               "BINARY'/1X,A)",
                               describeArray(title, layer), file.lineNumber, file.describe(), line),
                 kListing);
    }
    // Unit 30 becomes -30, the sign by which the readers recognise a binary unit. The test for a
    // positive locator leaves constants and already negative units as they are.
    c.locator = -c.locator;
  }
  return c;
}

}  // namespace aq
