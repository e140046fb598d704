// The quick readers of array records against the general ones. An array target read through a
// plain layout such as (10F8.2), or in free form, takes a walk along each line; the same
// values given as separate scalar targets take the general walk of the layout program or of
// the free-form rules. Both must give the same bits in every element (a null value leaving
// its element as it was), the same stop message on the same unit, and leave the file on the
// same line, for generated lines full of the cases that matter: blanks inside and around the
// fields, implied and explicit points, exponents, signs, all-blank fields, short lines,
// values beyond single precision, repeats, nulls, slashes, quotes and malformed text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/scratch_files.h"
#include "common/stops.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/units.h"

namespace aq {
namespace {

constexpr double kUnset = -777.25;  // what an element holds until a value is read into it

template <class T>
std::uint64_t bits(T v) {
  if constexpr (sizeof(T) == 4) {
    return std::bit_cast<std::uint32_t>(v);
  } else {
    return std::bit_cast<std::uint64_t>(v);
  }
}

// What one read gave: every element's bits, the stop (message and unit) if any, and the line
// of the file the read ended on.
struct Outcome {
  std::vector<std::uint64_t> values;
  std::string stop = "(no stop)";
  int stopUnit = 0;
  int lineNumber = 0;
};

enum class Path { Array, Scalars };

template <class T, class Read>
Outcome readOnce(UnitFile& file, std::size_t count, Path path, Read&& read) {
  std::vector<T> values(count, static_cast<T>(kUnset));
  std::vector<InItem> targets;
  if (path == Path::Array) {
    targets.emplace_back(std::span<T>(values));
  } else {
    for (T& v : values) targets.emplace_back(v);
  }
  file.rewind();
  Outcome out;
  if (std::optional<Stop> stop = testing::stopOf([&] { read(file, targets); })) {
    out.stop = stop->message;
    out.stopUnit = stop->unit;
  }
  out.lineNumber = file.lineNumber;
  for (T v : values) out.values.push_back(bits(v));
  return out;
}

// Reads the text through both paths and compares what they gave.
template <class T, class Read>
void expectSameOnBothPaths(const std::string& text, std::size_t count, const std::string& what,
                           Read&& read) {
  const std::string name = ::testing::TempDir() + "array_fast_read.dat";
  testing::writeFile(name, text);
  UnitTable units;
  UnitFile& file = units.open(11, name);
  const Outcome quick = readOnce<T>(file, count, Path::Array, read);
  const Outcome general = readOnce<T>(file, count, Path::Scalars, read);
  const std::string where = what + ", " + std::to_string(count) + " values of " +
                            std::to_string(sizeof(T)) + " bytes from:\n" + text;
  EXPECT_EQ(quick.stop, general.stop) << where;
  EXPECT_EQ(quick.stopUnit, general.stopUnit) << where;
  EXPECT_EQ(quick.lineNumber, general.lineNumber) << where;
  EXPECT_EQ(quick.values, general.values) << where;
}

std::string pick(std::mt19937& rng, std::initializer_list<const char*> choices) {
  std::uniform_int_distribution<std::size_t> at(0, choices.size() - 1);
  return *(choices.begin() + at(rng));
}

std::string digits(std::mt19937& rng, int most) {
  std::uniform_int_distribution<int> length(0, most), digit(0, 9);
  std::string s;
  for (int n = length(rng); n > 0; --n) s.push_back(static_cast<char>('0' + digit(rng)));
  return s;
}

// A number as a user may write it: sign, digits, point, exponent, in proportions that reach
// every branch of the quick and the full conversions.
std::string numberText(std::mt19937& rng, int mostDigits) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::string s = pick(rng, {"", "", "", "-", "+"});
  s += digits(rng, mostDigits);
  if (percent(rng) < 70) s += "." + digits(rng, mostDigits);
  if (s.find_first_of("0123456789") == std::string::npos) s += "7";
  const int e = percent(rng);
  if (e < 10) {
    s += pick(rng, {"E", "e", "D", "d", "E+", "E-", "D-"}) + digits(rng, 2) + "1";
  } else if (e < 13) {
    s += pick(rng, {"E38", "E39", "E-38", "E-45", "E-50", "E308", "E309", "D-330"});
  }
  return s;
}

// ---- fixed fields ----

// A field of width w: mostly a right-justified number, sometimes blank, padded on the right,
// broken by blanks or tabs, or not a number at all.
// `bad` in a hundred fields are not numbers.
std::string fieldText(std::mt19937& rng, int w, int bad) {
  std::uniform_int_distribution<int> percent(0, 99);
  const int kind = percent(rng);
  std::string s;
  if (kind < 8) {
    s = "";
  } else if (kind < 8 + bad) {
    s = pick(rng, {"1.2.3", "abc", "1e", "--1", "1-2", "1+3", "-", ".", "+.", "1 E 2", "5Q3",
                   "1,5", "1x", "2E+", "1.5-7"});
  } else {
    s = numberText(rng, w > 8 ? 6 : 4);
    const int shape = percent(rng);
    if (shape < 6 && s.size() > 1) {
      s.insert(1 + static_cast<std::size_t>(percent(rng)) % (s.size() - 1), " ");
    } else if (shape < 9) {
      s.insert(0, "\t");
    } else if (shape < 14) {
      s += " ";  // a number that does not reach the end of its field
    }
  }
  if (s.size() > static_cast<std::size_t>(w)) s.resize(static_cast<std::size_t>(w));
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

struct PlainLayout {
  const char* text;
  int prefix;   // columns skipped at the start of each line
  int perLine;  // fields on a line
  int lead;     // columns skipped ahead of each field
  int w;
};

const PlainLayout kPlainLayouts[] = {
    {"(10F8.2)", 0, 10, 0, 8},      {"(1X,5E12.4)", 1, 5, 0, 12}, {"(4(2X,G10.3))", 0, 4, 2, 10},
    {"(8F6.0)", 0, 8, 0, 6},        {"(20F4.1)", 0, 20, 0, 4},    {"(7(1X,F7.3))", 0, 7, 1, 7},
    {"(3D15.7)", 0, 3, 0, 15},      {"(6ES9.2)", 0, 6, 0, 9},     {"(2X,9F8.5)", 2, 9, 0, 8},
};

std::string fixedLines(std::mt19937& rng, const PlainLayout& l, std::size_t count, int bad) {
  std::uniform_int_distribution<int> percent(0, 99);
  const std::size_t lines = (count + static_cast<std::size_t>(l.perLine) - 1) / l.perLine;
  std::string text;
  for (std::size_t n = 0; n < lines; ++n) {
    std::string line(static_cast<std::size_t>(l.prefix), ' ');
    for (int f = 0; f < l.perLine; ++f) {
      line += std::string(static_cast<std::size_t>(l.lead), ' ') + fieldText(rng, l.w, bad);
    }
    const int cut = percent(rng);
    if (cut < 12) {
      line.resize(static_cast<std::size_t>(percent(rng)) * line.size() / 100);
    } else if (cut < 14) {
      line.clear();
    } else if (cut < 18) {
      line += "  trailing text";
    }
    if (percent(rng) < 5) line += "\r";
    text += line + "\n";
  }
  if (percent(rng) < 8 && !text.empty()) {
    text.erase(text.rfind('\n', text.size() - 2) + 1);  // the last line is missing
  } else {
    text += "next\n";
  }
  return text;
}

TEST(ArrayFastRead, PlainLayoutGivesWhatTheLayoutWalkGives) {
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<std::size_t> counts(1, 40);
  for (const PlainLayout& layout : kPlainLayouts) {
    const Layout& compiled = compileLayout(layout.text);
    auto read = [&compiled](UnitFile& file, const std::vector<InItem>& targets) {
      readItems(file, compiled, targets);
    };
    for (int trial = 0; trial < 400; ++trial) {
      const std::size_t count = counts(rng);
      const std::string text = fixedLines(rng, layout, count, trial % 2 == 0 ? 0 : 5);
      expectSameOnBothPaths<float>(text, count, layout.text, read);
      if (trial % 4 == 0) expectSameOnBothPaths<double>(text, count, layout.text, read);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- free form ----

// `bad` in a hundred values are malformed; the rest are numbers, repeats, nulls, slashes and
// quoted values.
std::string freeValue(std::mt19937& rng, int bad) {
  std::uniform_int_distribution<int> percent(0, 99);
  const int kind = percent(rng);
  if (kind < bad) {
    return pick(rng, {"1.2.3", "abc", "1e", "--1", "1.5*2", "+", "-.", "1d+", "12345678x",
                      "1234567.e1", "INF", "nan", "0x10", "'7", "x*2", "0*5", "-1*2"});
  }
  if (kind < 88) return numberText(rng, percent(rng) < 50 ? 4 : 9);
  if (kind < 94) return "3*" + numberText(rng, 3);
  if (kind < 96) return pick(rng, {"2*", "1*"});
  if (kind < 98) return pick(rng, {"'1.5'", "\"2.5\"", "'-3''", "'1e1'"});
  return pick(rng, {"/", "1/", "2.5/"});
}

std::string separator(std::mt19937& rng) {
  return pick(rng, {" ", " ", " ", "  ", "\t", " \t ", ",", ", ", " , ", ",,", " ,, "});
}

std::string freeLines(std::mt19937& rng, std::size_t count, int bad) {
  std::uniform_int_distribution<int> percent(0, 99), perLine(0, 12);
  std::string text;
  std::size_t written = 0;
  while (written < count + 3) {
    std::string line = pick(rng, {"", "", " ", "\t", ","});
    for (int n = perLine(rng); n > 0; --n, ++written) {
      line += freeValue(rng, bad);
      if (n > 1 || percent(rng) < 30) line += separator(rng);
    }
    if (percent(rng) < 5) line += "\r";
    text += line + "\n";
    if (percent(rng) < 3) return text;  // the file ends early
  }
  return text;
}

TEST(ArrayFastRead, FreeFormGivesWhatTheGeneralRulesGive) {
  std::mt19937 rng(1231);
  std::uniform_int_distribution<std::size_t> counts(1, 30);
  auto read = [](UnitFile& file, const std::vector<InItem>& targets) { readFree(file, targets); };
  // The record may also begin on a line the caller has read (and holds in its own string).
  auto readFromLine = [](UnitFile& file, const std::vector<InItem>& targets) {
    std::string first;
    file.readLine(first);
    readFreeFromLine(first, file, targets);
  };
  for (int trial = 0; trial < 4000; ++trial) {
    const std::size_t count = counts(rng);
    const std::string text = freeLines(rng, count, trial % 2 == 0 ? 0 : 4);
    if (trial % 3 == 0) {
      expectSameOnBothPaths<float>(text, count, "free form from a line read", readFromLine);
      continue;
    }
    expectSameOnBothPaths<float>(text, count, "free form", read);
    if (trial % 4 == 0) expectSameOnBothPaths<double>(text, count, "free form", read);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace aq
