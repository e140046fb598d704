#pragma once
// Free-form (list-directed) records: values separated by blanks, tabs or commas, continued
// over as many lines as the list needs, with r*c repeats, null values that keep the target,
// and a slash that ends the record.
#include <span>
#include <string_view>

#include "io/items.h"
#include "io/units.h"

namespace aq {

// Reads one free-form record from the unit, starting on a new line. An array target takes
// one value per element; a null value leaves its target as it was; a slash leaves all the
// remaining targets as they were; whatever follows the last value taken on its line is
// ignored. Integers are a sign and digits, reals may add a point and an E or D exponent; text
// targets take a value quoted with ' or " (a doubled quote stands for one) or the characters
// up to the next separator.
// The end of the file before the list is complete, or a value that does not fit its target,
// throws a Stop for kListing (the listing once open, else the console) such as
//  ERROR READING FREE-FORMAT RECORD FROM UNIT 11 (wel.dat), LINE 4: "1.5" IS NOT AN INTEGER
//  ERROR READING FREE-FORMAT RECORD FROM UNIT 11 (wel.dat): END OF FILE AFTER LINE 9 WITH
//  3 OF 5 VALUES READ   (one line)
void readFree(UnitFile& file, std::span<const InItem> targets);

// The same, beginning with a line that has already been read from the unit.
void readFreeFromLine(std::string_view line, UnitFile& file, std::span<const InItem> targets);

template <class... T>
void readFreeRecord(UnitFile& file, T&&... targets) {
  const InItem list[] = {InItem(targets)...};
  readFree(file, std::span<const InItem>(list, sizeof...(T)));
}

template <class... T>
void readFreeRecordFromLine(std::string_view line, UnitFile& file, T&&... targets) {
  const InItem list[] = {InItem(targets)...};
  readFreeFromLine(line, file, std::span<const InItem>(list, sizeof...(T)));
}

}  // namespace aq
