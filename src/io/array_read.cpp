/*
 * Fills a layer, cross section or vector from wherever its array control record points. The sign
 * of the record's locator picks the path: zero stores one constant, a positive value reads
 * formatted or free-form rows, and a negative value reads binary records for 2D arrays but counts
 * as a constant for vectors. The 2D and 1D paths keep the same order: check the size, read the
 * control record, open and announce the source, read, close, multiply, echo. A Stop caught while
 * reading is passed on with the array's name as context.
 */
#include "io/array_read.h"

#include <algorithm>
#include <cstdint>

#include "io/array_control.h"
#include "io/array_print.h"
#include "io/framing.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/save.h"
#include "io/stop.h"

namespace aq {

namespace {

// Where the control record was found, for messages about what it asked for.
std::string controlRecordPlace(const ArrayInput& in, const ArrayControl& c) {
  return formatMessage("(1X,'ARRAY CONTROL RECORD ON LINE',I6,' OF ',A,':'/1X,A)", c.lineNumber,
                       in.units.at(in.inputUnit).describe(), c.line);
}

// Opens the file of an OPEN/CLOSE record on its unit. The file must exist: creating an empty
// one would only turn a misspelt name into a puzzling end of file.
UnitFile& openForArray(const ArrayInput& in, const ArrayControl& c, std::string_view title,
                       int layer) {
  UnitFile& list = in.units.at(in.listUnit);
  // Written before the existence check, so a run that stops just below still shows in its listing
  // which file was asked for.
  writeLayout(list, "(1X/1X,'OPENING FILE ON UNIT',I4,':'/1X,A)", kOpenCloseUnit, c.openCloseFile);
  if (!fileExists(c.openCloseFile)) {
    throw Stop(formatMessage("(1X,'ERROR READING ',A,': FILE ',A,' DOES NOT EXIST')",
                             describeArray(title, layer), c.openCloseFile) +
                   "\n" + controlRecordPlace(in, c),
               kListing);
  }
  try {
    // The sign of the locator decides the form, since a negative one means the values are read as
    // binary records. Both callers have already returned for a zero locator.
    return in.units.open(kOpenCloseUnit, c.openCloseFile,
                         c.locator < 0 ? FileForm::Unformatted : FileForm::Formatted,
                         FileAccess::Sequential, 0, FileStatus::Old);
  } catch (const Stop& s) {
    // The message of the failed open stays in the middle, between the array's name and the control
    // record that asked for the file.
    throw Stop(formatMessage("(1X,'ERROR READING ',A,':')", describeArray(title, layer)) + "\n" +
                   s.message + "\n" + controlRecordPlace(in, c),
               kListing);
  }
}

// The unit the values are read from.
UnitFile& valueFile(const ArrayInput& in, const ArrayControl& c, std::string_view title,
                    int layer) {
  // The sign only carries the form, so a locator of -30 means unit 30 read as binary.
  const int unit = c.locator < 0 ? -c.locator : c.locator;
  if (UnitFile* f = in.units.find(unit)) return *f;
  throw Stop(formatMessage("(1X,'ERROR READING ',A,': NO FILE IS OPEN ON UNIT',I4)",
                           describeArray(title, layer), unit) +
                 "\n" + controlRecordPlace(in, c),
             kListing);
}

std::string rowContext(std::string_view title, int layer, int row, int rows) {
  // A single-row read, such as a vector, gets no row number. In a cross section each row is one
  // layer, so its number is labelled LAYER instead of ROW.
  if (rows <= 1) return formatMessage("(1X,'ERROR READING ',A,':')", describeArray(title, layer));
  return formatMessage("(1X,'ERROR READING ',A,I5,' OF ',A,':')", layer < 0 ? "LAYER" : "ROW", row,
                       describeArray(title, layer));
}

// Reads `rows` rows of `cols` values, each row by one read that starts on a new line.
template <class T>
void readFormattedRows(const ArrayInput& in, const ArrayControl& c, UnitFile& file,
                       std::span<T> values, int rows, int cols, std::string_view title, int layer) {
  const Layout* layout = nullptr;
  if (!c.isFree()) {
    try {
      // The format is compiled once, ahead of the rows, so a bad one is reported against the
      // control record and not as a failure to read row 1. A null layout afterwards means free
      // form.
      layout = &compileUserLayout(c.format(), in.units.at(in.inputUnit));
    } catch (const Stop& s) {
      stopInArray(s, formatMessage("(1X,'ERROR IN THE ARRAY CONTROL RECORD FOR ',A,':')",
                                   describeArray(title, layer)));
    }
  }
  const std::size_t n = static_cast<std::size_t>(cols);
  for (int row = 1; row <= rows; ++row) {
    // Rows lie one after another in the array: with 5 columns, row 2 starts at element 5 and
    // covers elements 5 to 9.
    const InItem target(values.subspan(static_cast<std::size_t>(row - 1) * n, n));
    try {
      if (layout) {
        readItems(file, *layout, std::span<const InItem>(&target, 1));
      } else {
        readFree(file, std::span<const InItem>(&target, 1));
      }
    } catch (const Stop& s) {
      stopInArray(s, rowContext(title, layer, row, rows));
    }
  }
}

// A header record laid out as a saved layer's (44 bytes), whose contents are not used, then
// one record of all the values. A shorter first record is not a saved layer's header.
template <class T>
void readBinaryValues(UnitFile& file, std::span<T> values, std::string_view title, int layer) {
  try {
    unsigned char header[kSaveHeaderBytes];
    // Asking for the full header makes a shorter first record stop the run. A longer one passes,
    // because readRecord skips the bytes that were not asked for.
    const BinaryTarget headerTarget{header, sizeof header};
    readRecord(file, std::span<const BinaryTarget>(&headerTarget, 1));
    // The whole array must come from this one record: 3 rows of 4 floats need 48 bytes. Fewer
    // bytes stop the run.
    const BinaryTarget target{values.data(), values.size() * sizeof(T)};
    readRecord(file, std::span<const BinaryTarget>(&target, 1));
  } catch (const Stop& s) {
    stopInArray(s, formatMessage("(1X,'ERROR READING ',A,' AS BINARY RECORDS:')",
                                 describeArray(title, layer)));
  }
}

void multiply(std::span<float> values, float by) {
  // A zero multiplier leaves the values as they were read; it does not clear the array.
  if (by == 0) return;
  for (float& v : values) v *= by;
}

void multiply(std::span<std::int32_t> values, std::int32_t by) {
  if (by == 0) return;
  // Integer multiplication that wraps on overflow, as the hardware does, rather than
  // leaving the result undefined.
  const auto m = static_cast<std::uint32_t>(by);
  // For example, 2147483647 times 2 is 4294967294 unsigned, which is stored as -2.
  for (std::int32_t& v : values) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * m);
}

void writeConstant(UnitFile& list, std::string_view title, int layer, float value) {
  // Only a positive layer is named; a cross section and layer 0 share the line without a layer
  // number.
  if (layer > 0) {
    writeLayout(list, "(1X/1X,A,' =',G15.7,' FOR LAYER',I4)", title, value, layer);
  } else {
    writeLayout(list, "(1X/1X,A,' =',G15.7)", title, value);
  }
}

void writeConstant(UnitFile& list, std::string_view title, int layer, std::int32_t value) {
  if (layer > 0) {
    writeLayout(list, "(1X/1X,A,' =',I15,' FOR LAYER',I4)", title, value, layer);
  } else {
    writeLayout(list, "(1X/1X,A,' =',I15)", title, value);
  }
}

void writeFormattedHeading(UnitFile& list, std::string_view title, int layer,
                           const ArrayControl& c) {
  // The caller comes here only with a positive locator, so it can be printed directly as the unit.
  // The layer 0 heading alone limits the format text to 20 characters.
  if (layer > 0) {
    writeLayout(list, "(1X///11X,A,' FOR LAYER',I4/1X,'READING ON UNIT',I4,' WITH FORMAT: ',A)",
                title, layer, c.locator, c.readFormat);
  } else if (layer < 0) {
    writeLayout(list,
                "(1X///11X,A,' FOR CROSS SECTION'/1X,'READING ON UNIT',I4,' WITH FORMAT: ',A)",
                title, c.locator, c.readFormat);
  } else {
    writeLayout(list, "(1X///11X,A/1X,'READING ON UNIT',I4,' WITH FORMAT: ',A20)", title, c.locator,
                c.readFormat);
  }
}

// Expects the unit already made positive. The `real` flag changes only the indent of the title, 1
// column against 11, and only when no layer number is printed.
void writeBinaryHeading(UnitFile& list, std::string_view title, int layer, int unit, bool real) {
  if (layer > 0) {
    writeLayout(list, "(1X///11X,A,' FOR LAYER',I4/1X,'READING BINARY ON UNIT',I4)", title, layer,
                unit);
  } else if (layer < 0) {
    writeLayout(list,
                real ? "(1X///1X,A,' FOR CROSS SECTION'/1X,'READING BINARY ON UNIT',I4)"
                     : "(1X///11X,A,' FOR CROSS SECTION'/1X,'READING BINARY ON UNIT',I4)",
                title, unit);
  } else {
    writeLayout(list,
                real ? "(1X///1X,A/1X,'READING BINARY ON UNIT',I4)"
                     : "(1X///11X,A/1X,'READING BINARY ON UNIT',I4)",
                title, unit);
  }
}

// The two echo overloads let readArray2D make the same call for either element type. The printing
// routines take columns before rows, the reverse of the order here.
void echo(UnitFile& list, std::span<const float> values, std::string_view title, int rows, int cols,
          int printCode) {
  printRealArrayWrap(list, values, title, 0, 0, cols, rows, 0, printCode);
}

void echo(UnitFile& list, std::span<const std::int32_t> values, std::string_view, int rows,
          int cols, int printCode) {
  printIntArray(list, values, cols, rows, printCode);
}

// A vector is echoed ten values a line (print code 0) or five (any other code).
void echoVector(UnitFile& list, std::span<const float> values, int printCode) {
  // This count must agree with the layout chosen below, which holds 1 + 9 or 1 + 4 values. Twelve
  // values with print code 0 give a line of ten and a line of two.
  const std::size_t perLine = printCode == 0 ? 10 : 5;
  const Layout& layout = compileProgramLayout(printCode == 0 ? "(1X,1P,G12.5,9(1X,G12.5))"
                                                             : "(1X,1P,G12.5,4(1X,G12.5))");
  for (std::size_t first = 0; first < values.size(); first += perLine) {
    const OutItem item{values.subspan(first, std::min(perLine, values.size() - first))};
    writeItems(list, layout, std::span<const OutItem>(&item, 1));
  }
}

// Runs before the control record is read, so a short array stops the run without consuming input.
// A longer array is accepted, and the callers then touch only its first n elements.
template <class T>
void checkSize(std::span<T> values, std::size_t n, std::string_view title) {
  if (values.size() < n) {
    throw Stop(formatMessage("(1X,'ARRAY ',A,' HOLDS',I10,' VALUES; ',I10,' ARE TO BE READ')",
                             title, static_cast<int>(values.size()), static_cast<int>(n)),
               kListing);
  }
}

template <class T>
void readArray2D(const ArrayInput& in, std::span<T> all, std::string_view title, int rows, int cols,
                 int layer) {
  constexpr bool real = std::is_same_v<T, float>;
  // Both factors are widened first, so the product is not formed in int.
  const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  checkSize(all, n, title);
  std::span<T> values = all.first(n);
  const ArrayControl c =
      readArrayControl(in, real ? ArrayKind::Real2D : ArrayKind::Int2D, title, layer);
  UnitFile& list = in.units.at(in.listUnit);
  const T multiplier = real ? static_cast<T>(c.multiplier) : static_cast<T>(c.intMultiplier);
  // The multiplier is itself the constant here, so zero really does fill the array with zeros,
  // unlike in multiply. The print code is not consulted.
  if (c.locator == 0) {
    for (T& v : values) v = multiplier;
    writeConstant(list, title, layer, multiplier);
    return;
  }
  UnitFile* file = nullptr;
  if (!c.openCloseFile.empty()) file = &openForArray(in, c, title, layer);
  if (c.locator > 0) {
    // The heading comes before the unit is looked up, so the listing names the unit even when no
    // file turns out to be open on it.
    writeFormattedHeading(list, title, layer, c);
    if (!file) file = &valueFile(in, c, title, layer);
    readFormattedRows(in, c, *file, values, rows, cols, title, layer);
  } else {
    writeBinaryHeading(list, title, layer, -c.locator, real);
    if (!file) file = &valueFile(in, c, title, layer);
    readBinaryValues(*file, values, title, layer);
  }
  // Only a file opened for this array is closed, which frees the unit for the next such record.
  // Other units stay open, so a later array can carry on from where this one ended.
  if (!c.openCloseFile.empty()) in.units.close(kOpenCloseUnit);
  // Scaling comes before the echo, so the listing shows the values the program will use. A
  // negative print code suppresses the echo.
  multiply(values, multiplier);
  if (c.printCode >= 0) echo(list, values, title, rows, cols, c.printCode);
}

}  // namespace

// The element type of the span selects the template instance, and with it the kind of control
// record and which multiplier applies.
void readRealArray2D(const ArrayInput& in, std::span<float> values, std::string_view title,
                     int rows, int cols, int layer) {
  readArray2D(in, values, title, rows, cols, layer);
}

void readIntArray2D(const ArrayInput& in, std::span<std::int32_t> values, std::string_view title,
                    int rows, int cols, int layer) {
  readArray2D(in, values, title, rows, cols, layer);
}

void readRealArray1D(const ArrayInput& in, std::span<float> all, std::string_view title,
                     int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  checkSize(all, n, title);
  std::span<float> values = all.first(n);
  const ArrayControl c = readArrayControl(in, ArrayKind::Real1D, title, 0);
  UnitFile& list = in.units.at(in.listUnit);
  // With no binary form for vectors, a negative locator is handled as a constant just like zero.
  if (c.locator <= 0) {
    for (float& v : values) v = c.multiplier;
    writeConstant(list, title, 0, c.multiplier);
    return;
  }
  UnitFile* file = c.openCloseFile.empty() ? nullptr : &openForArray(in, c, title, 0);
  writeFormattedHeading(list, title, 0, c);
  if (!file) file = &valueFile(in, c, title, 0);
  // The vector is passed as one row of `count` columns, so a single read takes it all and may run
  // over several lines.
  readFormattedRows(in, c, *file, values, 1, count, title, 0);
  if (!c.openCloseFile.empty()) in.units.close(kOpenCloseUnit);
  multiply(values, c.multiplier);
  if (c.printCode >= 0) echoVector(list, values, c.printCode);
}

}  // namespace aq
