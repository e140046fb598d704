#pragma once
// Editing one number into a field of exactly w characters, right-justified; a value that does
// not fit fills the field with asterisks. Decimal rounding is exact (round half to even on
// the value as stored).
#include <cstdint>

namespace aq {

struct RealEdit {
  int w = 0;
  int d = 0;
  int e = 0;          // exponent digits; 0: two digits, or three without the letter
  int scale = 0;      // the kP factor in force
  char letter = 'E';  // exponent letter
  bool plus = false;  // SP in force: '+' ahead of positive values
};

// Iw (minDigits < 0) or Iw.m.
void editInteger(char* field, int w, int minDigits, std::int64_t v, bool plus);
// Fw.d; the scale factor multiplies the value by 10^k, as the notation has it for F output.
void editFixed(char* field, const RealEdit& f, double v);
// Ew.d and Dw.d with the scale factor k: k digits before the point when k > 0, else "0."
// followed by -k zeros and d + k digits.
void editExponent(char* field, const RealEdit& f, double v);
// Gw.d: the fixed form with d significant digits and e + 2 (four) trailing blanks when
// 0.1 <= |v| < 10^d, decided on the value before rounding; otherwise the exponent form.
void editGeneral(char* field, const RealEdit& f, double v);

}  // namespace aq
