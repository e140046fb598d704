#include "io/freeform.h"

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "io/decimal.h"
#include "io/freeform_number.h"
#include "io/stop.h"

namespace aq {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsValue(char c) { return isBlank(c) || c == ',' || c == '/'; }

enum class Token { Value, Null, End };

// A plain value at position `pos` of a line of `size` characters: an optional sign, then at
// most eight digits and a point, ended by a separator or the end of the line, read eight
// bytes at a time. `padded`: eight bytes past the end of the line may be read; on a line
// that is not, a value within eight characters of its end is left to the caller. The count of
// characters taken, or 0 for anything else.
template <class T>
std::size_t eightCharacters(const char* line, std::size_t pos, std::size_t size, bool padded,
                            T& out) {
  std::uint64_t x;
  bool negative;
  std::size_t first;
  unsigned limit = 8;
  if (padded) {
    // Both words are loaded at once, so the sign costs no wait for a load.
    const std::uint64_t here = loadEight(line + pos), next = loadEight(line + pos + 1);
    const char c = static_cast<char>(here);
    negative = c == '-';
    const bool sign = negative || c == '+';
    x = sign ? next : here;
    first = pos + sign;
    if (size - first < limit) limit = static_cast<unsigned>(size - first);
  } else {
    negative = line[pos] == '-';
    first = pos + (negative || line[pos] == '+');
    if (first + 8 > size) return 0;
    x = loadEight(line + first);
  }
  const EightDigits d = eightDigits(x, limit);
  const std::size_t end = first + d.length;
  if (d.length == 0 || (end < size && !endsValue(line[end]))) return 0;
  T value;
  if (!exactDecimal(d.mantissa, -static_cast<long>(d.fraction), value)) return 0;
  out = negative ? -value : value;
  return end - pos;
}

// Walks the values of one free-form record over as many lines of the file as it needs. The
// values are views into the current line, so nothing is copied for a number.
class FreeReader {
 public:
  FreeReader(UnitFile& file, std::string_view firstLine, std::size_t listSize)
      : file_(file), line_(firstLine), listSize_(listSize) {}

  // Moves to the next line of the file; the end of the file stops the run.
  void nextLine();
  Token next();
  std::string_view value() const { return value_; }
  bool quoted() const { return quoted_; }

  void readInteger(std::int32_t& out) {
    std::int32_t v;
    NumberParse r = quoted_ ? NumberParse::Bad : parseIntegerText(value_, v);
    if (r != NumberParse::Ok) fail(r, "AN INTEGER");
    out = v;
  }
  // The quick way for the next values of a real array while they are plain numbers (see
  // quickRealPrefix), each ended by a separator or the end of its line: each is converted as
  // the line is scanned, once. Stops, with the values taken so far, at anything else (a
  // repeat, a null, a slash, a quoted or malformed value, a number for the full conversion),
  // which next() then reads by the general rules. Lines are read on the way as next() would
  // read them.
  template <class T>
  std::size_t quickReals(T* out, std::size_t count) {
    if (repeatLeft_ > 0) return 0;
    std::size_t k = 0;
    for (;;) {
      const char* const line = line_.data();
      const std::size_t size = line_.size();
      std::size_t pos = pos_;
      while (k < count) {
        while (pos < size && isBlank(line[pos])) ++pos;
        if (pos == size) break;
        T v;
        std::size_t n = eightCharacters(line, pos, size, padded_, v);
        if (n == 0) {
          n = quickRealPrefix(line_.substr(pos), v);
          if (n == 0 || (pos + n < size && !endsValue(line[pos + n]))) break;
        }
        out[k] = v;
        pos += n;
        ++k;
        ++taken_;
      }
      pos_ = pos;
      if (k == count || pos < size) break;
      nextLine();
    }
    if (k > 0) commaOpen_ = false;
    return k;
  }

  template <class T>
  void readReal(T& out) {
    NumberParse r = quoted_ ? NumberParse::Bad : parseRealText(value_, out);
    if (r != NumberParse::Ok) fail(r, "A REAL NUMBER");
  }

 private:
  void takeValue();
  std::string where() const {
    return " ERROR READING FREE-FORMAT RECORD FROM " + file_.describe() + ", LINE " +
           std::to_string(file_.lineNumber) + ": ";
  }
  [[noreturn]] void fail(NumberParse r, const char* type) const {
    throw Stop(where() + "\"" + std::string(value_) + "\"" +
                   (r == NumberParse::Range ? " IS OUT OF RANGE FOR " : " IS NOT ") + type,
               kListing);
  }

  UnitFile& file_;
  std::string unquoted_;   // a quoted value with its doubled quotes made single
  std::string_view line_;
  std::size_t pos_ = 0;
  bool padded_ = false;    // the line is one the reader read (see UnitFile::readLine)
  bool commaOpen_ = true;  // a comma here stands for a null value
  int repeatLeft_ = 0;
  Token repeated_ = Token::Null;
  std::string_view value_;
  bool quoted_ = false;
  std::size_t listSize_;
  std::size_t taken_ = 0;  // values (nulls included) handed out so far
};

void FreeReader::nextLine() {
  if (!file_.readLine(line_)) {
    throw Stop(" ERROR READING FREE-FORMAT RECORD FROM " + file_.describe() +
                   ": END OF FILE AFTER LINE " + std::to_string(file_.lineNumber) + " WITH " +
                   std::to_string(taken_) + " OF " + std::to_string(listSize_) + " VALUES READ",
               kListing);
  }
  pos_ = 0;
  padded_ = true;
}

Token FreeReader::next() {
  if (repeatLeft_ > 0) {
    --repeatLeft_;
    ++taken_;
    return repeated_;
  }
  for (;;) {
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    if (pos_ == line_.size()) {
      nextLine();  // the end of a line separates values like a blank
      continue;
    }
    const char c = line_[pos_];
    if (c == '/') return Token::End;
    if (c != ',') break;
    ++pos_;
    if (commaOpen_) {
      ++taken_;
      return Token::Null;
    }
    commaOpen_ = true;
  }
  commaOpen_ = false;
  ++taken_;

  // r*c repeats the value c, r* alone stands for r null values.
  std::size_t p = pos_;
  while (p < line_.size() && isDigit(line_[p])) ++p;
  if (p > pos_ && p < line_.size() && line_[p] == '*') {
    std::int32_t count = 0;
    const std::string_view digits = line_.substr(pos_, p - pos_);
    pos_ = p + 1;
    const bool nulls = pos_ == line_.size() || endsValue(line_[pos_]);
    if (parseIntegerText(digits, count) != NumberParse::Ok || count < 1) {
      std::size_t end = pos_;
      while (end < line_.size() && !endsValue(line_[end])) ++end;
      throw Stop(where() + "\"" + std::string(line_.substr(pos_ - digits.size() - 1,
                                                           end - pos_ + digits.size() + 1)) +
                     "\" DOES NOT HAVE A POSITIVE REPEAT COUNT",
                 kListing);
    }
    repeatLeft_ = count - 1;
    if (nulls) {
      repeated_ = Token::Null;
      return Token::Null;
    }
    repeated_ = Token::Value;
  }
  takeValue();
  return Token::Value;
}

// The value at the current position: a quoted text (single or double quotes, a doubled quote
// standing for one; without a closing quote it runs to the end of the line) or everything up
// to the next separator.
void FreeReader::takeValue() {
  const char q = line_[pos_];
  quoted_ = q == '\'' || q == '"';
  if (!quoted_) {
    const std::size_t from = pos_;
    while (pos_ < line_.size() && !endsValue(line_[pos_])) ++pos_;
    value_ = line_.substr(from, pos_ - from);
    return;
  }
  const std::size_t from = ++pos_;
  bool doubled = false;
  while (pos_ < line_.size()) {
    if (line_[pos_] == q) {
      if (pos_ + 1 < line_.size() && line_[pos_ + 1] == q) {
        doubled = true;
        pos_ += 2;
        continue;
      }
      break;
    }
    ++pos_;
  }
  value_ = line_.substr(from, pos_ - from);
  if (pos_ < line_.size()) ++pos_;  // the closing quote
  if (doubled) {
    unquoted_.clear();
    for (std::size_t k = 0; k < value_.size(); ++k) {
      unquoted_.push_back(value_[k]);
      if (value_[k] == q) ++k;
    }
    value_ = unquoted_;
  }
}

// Reads count values into consecutive elements; false when a slash ended the record. The
// elements of a real array take the quick way where they can.
template <class T>
bool readNumbers(FreeReader& reader, T* out, std::size_t count, bool array) {
  constexpr bool real = !std::is_same_v<T, std::int32_t>;
  for (std::size_t k = 0; k < count; ++k) {
    if constexpr (real) {
      if (array && (k += reader.quickReals(out + k, count - k)) == count) break;
    }
    const Token t = reader.next();
    if (t == Token::End) return false;
    if (t == Token::Null) continue;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      reader.readInteger(out[k]);
    } else {
      reader.readReal(out[k]);
    }
  }
  return true;
}

void readList(FreeReader& reader, std::span<const InItem> targets) {
  for (const InItem& target : targets) {
    bool more = true;
    const bool isArray = target.kind == ItemKind::IntArray ||
                         target.kind == ItemKind::RealArray || target.kind == ItemKind::DoubleArray;
    switch (target.kind) {
      case ItemKind::Int:
      case ItemKind::IntArray:
        more = readNumbers(reader, static_cast<std::int32_t*>(target.p), target.count, isArray);
        break;
      case ItemKind::Real:
      case ItemKind::RealArray:
        more = readNumbers(reader, static_cast<float*>(target.p), target.count, isArray);
        break;
      case ItemKind::Double:
      case ItemKind::DoubleArray:
        more = readNumbers(reader, static_cast<double*>(target.p), target.count, isArray);
        break;
      case ItemKind::Text: {
        const Token t = reader.next();
        more = t != Token::End;
        if (t == Token::Value) static_cast<std::string*>(target.p)->assign(reader.value());
        break;
      }
    }
    if (!more) return;
  }
}

std::size_t listSize(std::span<const InItem> targets) {
  std::size_t n = 0;
  for (const InItem& t : targets) n += t.count;
  return n;
}

}  // namespace

void readFreeFromLine(std::string_view line, UnitFile& file, std::span<const InItem> targets) {
  FreeReader reader(file, line, listSize(targets));
  readList(reader, targets);
}

void readFree(UnitFile& file, std::span<const InItem> targets) {
  FreeReader reader(file, {}, listSize(targets));
  reader.nextLine();
  readList(reader, targets);
}

}  // namespace aq
