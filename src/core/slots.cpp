/*
 * Maps package slot numbers to codes and back through one table, comparing codes without their
 * trailing blanks, so a padded type word finds the same slot as a bare one.
 */
#include "core/slots.h"

namespace aq {

const std::array<std::string_view, kSlotCount>& packageCodes() {
  static const std::array<std::string_view, kSlotCount> codes = {
      "BCF ", "WEL ", "DRN ", "RIV ", "EVT ", "TLK ", "GHB ", "RCH ", "SIP ", "DE4 ",
      "SOR ", "OC  ", "PCG ", "GFD ", "    ", "HFB ", "RES ", "STR ", "IBS ", "CHD ",
      "FHB ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",
      "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    "};
  return codes;
}

namespace {
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

// Slots run from 1 to 40: slot 12 reads index 11, "OC  ", and gives "OC".
std::string_view packageCode(int slot) { return trimRight(packageCodes()[slot - 1]); }

int slotOfType(std::string_view type) {
  type = trimRight(type);
  if (type.empty()) return 0;  // the blank slots hold no package
  for (int s = 1; s <= kSlotCount; ++s) {
    if (packageCode(s) == type) return s;
  }
  return 0;
}

}  // namespace aq
