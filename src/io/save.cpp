/*
 * Writes one layer of floats to a unit as two binary records or as text. The text route compiles
 * the user's layout and checks the array length before its first output, then writes the optional
 * header line through a fixed layout. Each row is a separate writeItems call, so the layout starts
 * afresh with every row.
 */
#include "io/save.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/framing.h"
#include "io/layout.h"

namespace aq {

namespace {

// A dimension of zero or less gives an empty layer. The cast comes before the product, so 50000 x
// 50000 does not overflow int.
std::size_t layerSize(int numCols, int numRows) {
  return numCols > 0 && numRows > 0 ? static_cast<std::size_t>(numCols) * numRows : 0;
}

}  // namespace

void saveLayerBinary(std::span<const float> values, std::string_view label, int stepIndex,
                     int periodIndex, float periodTime, float totalTime, int numCols,
                     int numRows, int layer, UnitFile& file) {
  const Label16 text = toLabel16(label);
  const std::int32_t ints[] = {stepIndex, periodIndex, numCols, numRows, layer};
  // numCols, numRows and layer are adjacent in ints, so one 12-byte part covers all three.
  const BinaryPart header[] = {
      {&ints[0], 4}, {&ints[1], 4}, {&periodTime, 4}, {&totalTime, 4},
      {text.text, sizeof text.text}, {&ints[2], 12},
  };
  writeRecord(file, header, true);
  writeArrayRecord(file, values, layerSize(numCols, numRows));
}

void saveLayerFormatted(std::span<const float> values, std::string_view label, int stepIndex,
                        int periodIndex, float periodTime, float totalTime, int numCols,
                        int numRows, int layer, UnitFile& file, std::string_view format,
                        int labelFlag) {
  // The format arrives as a fixed 20-character text; blanks after its closing parenthesis
  // carry nothing.
  std::string_view layoutText = format.substr(0, format.find_last_not_of(' ') + 1);
  const Layout& rowLayout = compileUserLayout(layoutText, file);
  const std::size_t count = layerSize(numCols, numRows);
  // Must precede the loop, since subspan does not check its range.
  if (values.size() < count) arrayTooShort(file, values.size(), count);

  if (labelFlag != 0) {
    std::string format20(format);
    if (format20.size() < 20) format20.resize(20, ' ');
    writeLayout(file, "(1X,2I5,1P,2E15.6,1X,A,3I6,1X,A)", stepIndex, periodIndex, periodTime,
                totalTime, toLabel16(label).view(), numCols, numRows, layer, format20);
  }
  // A nonzero count implies numCols > 0, so start always advances.
  for (std::size_t start = 0; start < count; start += static_cast<std::size_t>(numCols)) {
    const OutItem row(values.subspan(start, static_cast<std::size_t>(numCols)));
    // With (10G12.4), a row of 25 values takes lines of 10, 10 and 5.
    writeItems(file, rowLayout, std::span<const OutItem>(&row, 1));
  }
}

}  // namespace aq
