#pragma once
// The layout notation: every listing line, every fixed-column input record and every format
// that an input file supplies is described by one layout string such as (1X,I10,' CELLS').
// A layout is compiled once into a descriptor program and cached by its text.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "io/items.h"
#include "io/units.h"

namespace aq {

struct Layout;  // the compiled descriptor program (layout.cpp)

// Thrown by compileLayout for a text that is not a valid layout. Callers that compile a
// user-supplied format turn it into a Stop naming the format and the unit it came from.
struct LayoutError {
  std::string reason;
};

// Compiles (or finds in the cache) the layout; the reference stays valid for the whole run.
const Layout& compileLayout(std::string_view text);
// The same for a layout written in the program; an invalid one stops the run naming it.
const Layout& compileProgramLayout(std::string_view text);
// The text a layout was compiled from.
std::string_view layoutText(const Layout& layout);
// Compiles a user-supplied format; an invalid one stops the run with a message naming the
// format text and the unit it was read from.
const Layout& compileUserLayout(std::string_view text, const UnitFile& from);

// Output: appends the lines the layout writes for the items to `out`, each line ending '\n'.
void formatItems(std::string& out, const Layout& layout, std::span<const OutItem> items);

// Writes the lines to a unit.
void writeItems(UnitFile& file, const Layout& layout, std::span<const OutItem> items);

template <class... T>
void writeLayout(UnitFile& file, std::string_view layoutText, const T&... items) {
  const OutItem list[] = {OutItem(items)..., OutItem(0)};
  writeItems(file, compileProgramLayout(layoutText), std::span<const OutItem>(list, sizeof...(T)));
}

template <class... T>
std::string formatLayout(std::string_view layoutText, const T&... items) {
  const OutItem list[] = {OutItem(items)..., OutItem(0)};
  std::string out;
  formatItems(out, compileProgramLayout(layoutText), std::span<const OutItem>(list, sizeof...(T)));
  return out;
}

// The lines a layout writes, without the final line end: the text of a Stop message.
template <class... T>
std::string formatMessage(std::string_view layoutText, const T&... items) {
  std::string out = formatLayout(layoutText, items...);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Input: reads one record (one or more lines, as the layout's slashes and reversion ask)
// from the unit into the targets. A field that does not convert, or the end of the file,
// stops the run with a message naming the unit, the line number and the offending text.
void readItems(UnitFile& file, const Layout& layout, std::span<const InItem> targets);

// The same, from a line that has already been read (line numbered `lineNumber` of `file`).
// A layout that needs more lines than this one continues reading from `file`.
void readItemsFromLine(std::string_view line, UnitFile& file, const Layout& layout,
                       std::span<const InItem> targets);

template <class... T>
void readLayout(UnitFile& file, std::string_view layoutText, T&&... targets) {
  const InItem list[] = {InItem(targets)...};
  readItems(file, compileProgramLayout(layoutText), std::span<const InItem>(list, sizeof...(T)));
}

template <class... T>
void readLayoutFromLine(std::string_view line, UnitFile& file, std::string_view layoutText,
                        T&&... targets) {
  const InItem list[] = {InItem(targets)...};
  readItemsFromLine(line, file, compileProgramLayout(layoutText),
                    std::span<const InItem>(list, sizeof...(T)));
}

}  // namespace aq
