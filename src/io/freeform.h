#pragma once
// Free-form (list-directed) records: values separated by blanks, tabs or commas, continued
// over as many lines as the list needs, with r*c repeats, null values that keep the target,
// and a slash that ends the record.
#include <span>
#include <string_view>

#include "io/items.h"
#include "io/units.h"

namespace aq {

// Reads one free-form record from the unit, starting on a new line. The end of the file
// before the list is complete, or a value that does not fit its target, stops the run with a
// message naming the unit, the line number and the value.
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
