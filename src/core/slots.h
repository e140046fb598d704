#pragma once
// The package slots: forty four-character codes, and beside them the input unit of every
// package the name file names (0: not used).
#include <array>
#include <string_view>

namespace aq {

inline constexpr int kSlotCount = 40;

// Slot numbers, 1-based as in the listing of package codes.
enum Slot : int {
  kBCF = 1, kWEL = 2, kDRN = 3, kRIV = 4, kEVT = 5, kTLK = 6, kGHB = 7, kRCH = 8,
  kSIP = 9, kDE4 = 10, kSOR = 11, kOC = 12, kPCG = 13, kGFD = 14, kHFB = 16,
  kRES = 17, kSTR = 18, kIBS = 19, kCHD = 20, kFHB = 21,
};

// packageCodes: slot s holds the code at index s - 1.
const std::array<std::string_view, kSlotCount>& packageCodes();

// The code of slot s (1-based) without its trailing blanks; empty for a blank slot.
std::string_view packageCode(int slot);

// Slot of a file type word (already upper case, trailing blanks ignored); 0 when none.
int slotOfType(std::string_view type);

}  // namespace aq
