// Reading fixed-column records through a compiled layout.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>

#include "io/decimal.h"
#include "io/layout.h"
#include "io/layout_program.h"
#include "io/stop.h"

namespace aq {

namespace {

enum class Parsed { Ok, Bad, Range };

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An integer field: optional sign and digits; blanks ignored (or zeros under BZ).
Parsed parseInteger(std::string_view text, bool blankZero, std::int32_t& out) {
  std::size_t i = 0;
  auto skip = [&] {
    while (!blankZero && i < text.size() && isBlank(text[i])) ++i;
  };
  skip();
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    neg = text[i++] == '-';
    skip();
  }
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (isBlank(c)) {
      if (!blankZero) continue;
      c = '0';
    }
    if (c < '0' || c > '9') return Parsed::Bad;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return Parsed::Range;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return Parsed::Range;
  out = static_cast<std::int32_t>(v);
  return Parsed::Ok;
}

// A real field: sign, digits with an optional point, an optional exponent (E, D or Q with an
// optional sign, or a bare sign). Without a point the last d digits are the fraction; without
// an exponent the scale factor divides the value by 10^k.
template <class T>
Parsed parseReal(std::string_view text, int d, int scale, bool blankZero, T& out) {
  char mant[1100];
  int n = 0;
  std::uint64_t mantissa = 0;  // the digits of mant while there are few enough
  bool neg = false, point = false, anyDigit = false;
  int fracDigits = 0;
  std::size_t i = 0;
  auto at = [&](std::size_t j) -> char {
    char c = text[j];
    return isBlank(c) ? (blankZero ? '0' : ' ') : c;
  };
  auto skip = [&] {
    while (i < text.size() && at(i) == ' ') ++i;
  };
  skip();
  if (i == text.size()) {
    out = 0;
    return Parsed::Ok;
  }
  if (at(i) == '+' || at(i) == '-') {
    neg = at(i) == '-';
    ++i;
  }
  for (; i < text.size(); ++i) {
    char c = at(i);
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (n > 0 || c != '0') {
        if (n >= 1000) return Parsed::Bad;
        if (n < kMantissaDigits) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        mant[n++] = c;
      }
      if (point) ++fracDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) {
    // A lone sign or point reads as zero, as a blank field does.
    if (i != text.size()) return Parsed::Bad;
    out = T(0);
    return Parsed::Ok;
  }
  bool hasExponent = false;
  long exponent = 0;
  if (i < text.size()) {
    char c = at(i);
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++i;
      skip();
      if (i < text.size() && (at(i) == '+' || at(i) == '-')) c = at(i++);
    } else if (c != '+' && c != '-') {
      return Parsed::Bad;
    } else {
      ++i;
    }
    bool expNeg = c == '-';
    bool expDigit = false;
    for (; i < text.size(); ++i) {
      char e = at(i);
      if (e == ' ') continue;
      if (e < '0' || e > '9') return Parsed::Bad;
      expDigit = true;
      if (exponent < 100000) exponent = exponent * 10 + (e - '0');
    }
    if (!expDigit) return Parsed::Bad;
    if (expNeg) exponent = -exponent;
    hasExponent = true;
  }
  T value = 0;
  if (n > 0) {
    long power = exponent - (point ? fracDigits : d) - (hasExponent ? 0 : scale);
    if (n <= kMantissaDigits && exactDecimal(mantissa, power, value)) {
      out = neg ? -value : value;
      return Parsed::Ok;
    }
    mant[n++] = 'e';
    auto r = std::to_chars(mant + n, mant + sizeof mant, power);
    auto [ptr, ec] = std::from_chars(mant, r.ptr, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
      // Below the smallest value the target holds: zero; above the largest: an error.
      if (power + (n - 1) < 0) {
        value = 0;
      } else {
        return Parsed::Range;
      }
    } else if (ec != std::errc()) {
      return Parsed::Bad;
    }
  }
  out = neg ? -value : value;
  return Parsed::Ok;
}

// A layout that reads every line the same way: `prefix` columns skipped, then `perLine`
// fields of one real descriptor, each after its lead of skipped columns, and the line done.
// (10F8.2), (1X,10E12.4) and (10(2X,G10.3)) are such layouts; a record of an array read by
// one needs no walk of the program, only a step along each line.
struct PlainRealRow {
  const Desc* field = nullptr;
  std::size_t prefix = 0;
  std::size_t perLine = 0;
};

bool isRealOp(Op op) {
  return op == Op::Fixed || op == Op::Exp || op == Op::Sci || op == Op::General;
}

bool plainRealRow(const Layout& layout, PlainRealRow& row) {
  const std::vector<Desc>& p = layout.program;
  if (layout.reversion != 0) return false;
  if (p.size() == 1 && isRealOp(p[0].op)) {
    row = {&p[0], 0, static_cast<std::size_t>(p[0].repeat)};
  } else if (p.size() == 2 && p[0].op == Op::Skip && isRealOp(p[1].op)) {
    row = {&p[1], static_cast<std::size_t>(p[0].e), static_cast<std::size_t>(p[1].repeat)};
  } else if (p.size() == 3 && p[0].op == Op::GroupOpen && isRealOp(p[1].op) &&
             p[2].op == Op::GroupClose) {
    row = {&p[1], 0, static_cast<std::size_t>(p[0].repeat) * static_cast<std::size_t>(p[1].repeat)};
  } else {
    return false;
  }
  return row.perLine > 0;
}

// The columns of a field of at most eight: blanks in front, an optional sign, digits with an
// optional point (see eightDigits), as parseReal reads it. The fields of a column of numbers
// mostly share these columns, so a field is first checked against those of the field before
// it (two tests of the eight bytes at once) and only then taken apart.
struct FieldShape {
  // Before the first field, a shape that no field matches: eight bytes of 0 that would all
  // have to be digits.
  std::uint64_t fixed = 0;  // the blanks, the sign and the point, where they stand
  std::uint64_t fixedMask = ~std::uint64_t{0};  // 0xFF in their bytes
  std::uint64_t digits = kHighBits;             // the high bit of every digit's byte
  std::uint64_t ahead = 0, after = 0;  // 0x0F in the digits' bytes ahead of and after the point
  unsigned aheadShift = 0, afterShift = 0;  // bits that right-align the digits, point taken out
  long power = 0;                           // of ten, by which the digits are multiplied
  bool negative = false;

  bool matches(std::uint64_t x) const {
    return ((x ^ fixed) & fixedMask) == 0 && (nonDigitBytes(x) & digits) == 0;
  }

  // Takes the field apart; false when it is not of this form.
  bool take(std::uint64_t x, unsigned w, int d) {
    const std::uint64_t inField =
        w >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * w)) - 1;
    const std::uint64_t filled = ~zeroBytes(x ^ (kEachByte * ' ')) & inField & kHighBits;
    if (filled == 0) return false;
    const unsigned blanks = static_cast<unsigned>(std::countr_zero(filled)) / 8;
    const char c = static_cast<char>(x >> (8 * blanks));
    const unsigned first = blanks + (c == '-' || c == '+');
    if (first == w) return false;
    const EightDigits e = eightDigits(x >> (8 * first), w - first);
    if (e.length != w - first) return false;
    auto bytes = [](unsigned from, unsigned to) -> std::uint64_t {  // 0xFF in bytes from..to-1
      if (from >= to) return 0;
      const std::uint64_t below = to >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * to)) - 1;
      return below & ~((std::uint64_t{1} << (8 * from)) - 1);
    };
    const unsigned point = e.point ? w - 1 - static_cast<unsigned>(e.fraction) : w;
    fixedMask = bytes(0, first) | (e.point ? bytes(point, point + 1) : 0);
    fixed = x & fixedMask;
    const std::uint64_t allDigits = bytes(first, w) & ~(e.point ? bytes(point, point + 1) : 0);
    digits = allDigits & kHighBits;
    ahead = e.point ? bytes(first, point) & kEachByte * 0x0F : 0;
    after = (e.point ? bytes(point + 1, w) : bytes(first, w)) & kEachByte * 0x0F;
    aheadShift = e.point ? 8 * (9 - w) : 0;  // a point and a digit: w >= 2
    afterShift = 8 * (8 - w);
    power = -static_cast<long>(e.point ? e.fraction : d);
    negative = c == '-';
    return true;
  }

  // The value of a field that matches, when few enough digits make it exact (exactDecimal).
  template <class T>
  bool value(std::uint64_t x, T& out) const {
    const std::uint64_t v =
        eightDigitValues(((x & after) << afterShift) | ((x & ahead) << aheadShift));
    T magnitude;
    if (!exactDecimal(v, power, magnitude)) return false;
    out = negative ? -magnitude : magnitude;
    return true;
  }
};

class Reader {
 public:
  Reader(UnitFile& file, const Layout& layout, std::span<const InItem> targets)
      : file_(file), layout_(layout), targets_(targets) {
    skipEmpty();
  }

  void firstLine() { newLine(); }
  void useLine(std::string_view line) { line_ = line; }

  void run() { walkLayout(layout_, *this); }

  // The values of an array read through a plain layout, a line at a time: the same fields,
  // conversions and messages as the walk of the program gives (no scale factor or blank mode
  // can be in force in such a layout).
  template <class T>
  void readPlainRows(const PlainRealRow& row, T* out, std::size_t count) {
    const Desc& d = *row.field;
    const std::size_t w = static_cast<std::size_t>(d.w);
    const std::size_t lead = static_cast<std::size_t>(d.lead);
    FieldShape shape;
    for (std::size_t k = 0; k < count;) {
      if (k > 0) newLine();
      const std::size_t last = k + std::min(row.perLine, count - k);
      const char* const text = line_.data();
      const std::size_t size = line_.size();
      std::size_t pos = row.prefix;
      for (; k < last; ++k) {
        pos += lead;
        if (w <= 8 && pos + 8 <= size) {
          const std::uint64_t x = loadEight(text + pos);
          if ((shape.matches(x) || shape.take(x, static_cast<unsigned>(w), d.d)) &&
              shape.value(x, out[k])) {
            pos += w;
            continue;
          }
        }
        pos_ = pos;
        const std::string_view field = take(w);
        const Parsed r = parseReal(field, d.d, 0, false, out[k]);
        if (r != Parsed::Ok) bad(d, field, w, r == Parsed::Range);
        pos = pos_;
      }
    }
  }

  bool done() const { return item_ >= targets_.size(); }
  std::size_t itemNumber() const { return number_; }
  void data(const Desc& d) {
    pos_ += static_cast<std::size_t>(d.lead);
    value(d);
  }
  void skip(std::int32_t columns) { pos_ += static_cast<std::size_t>(columns); }

  void control(const Desc& d) {
    switch (d.op) {
      case Op::Literal:
        throw Stop(" LAYOUT " + layout_.text + " HOLDS TEXT AND CANNOT BE USED FOR READING " +
                       file_.describe(),
                   kListing);
      case Op::Skip:
      case Op::TabRight:
        skip(d.e);
        break;
      case Op::Tab:
        pos_ = static_cast<std::size_t>(d.e) - 1;
        break;
      case Op::TabLeft:
        pos_ = pos_ > static_cast<std::size_t>(d.e) ? pos_ - d.e : 0;
        break;
      case Op::Scale:
        scale_ = d.e;
        break;
      case Op::BlankNull:
        blankZero_ = false;
        break;
      case Op::BlankZero:
        blankZero_ = true;
        break;
      default:  // sign modes concern output only
        break;
    }
  }

  void newLine() {
    if (!file_.readLine(line_)) {
      throw Stop(" END OF FILE ON " + file_.describe() + " READING LINE " +
                     std::to_string(file_.lineNumber + 1),
                 kListing);
    }
    pos_ = 0;
  }

 private:
  UnitFile& file_;
  const Layout& layout_;
  std::span<const InItem> targets_;
  std::size_t item_ = 0, elem_ = 0, number_ = 1;
  std::string_view line_;
  std::size_t pos_ = 0;
  int scale_ = 0;
  bool blankZero_ = false;


  void skipEmpty() {
    while (item_ < targets_.size() && targets_[item_].count == 0) ++item_;
  }
  void next() {
    ++number_;
    if (++elem_ >= targets_[item_].count) {
      elem_ = 0;
      ++item_;
      skipEmpty();
    }
  }

  // The next w columns of the line; past its end the line reads as blanks.
  std::string_view take(std::size_t w) {
    std::size_t from = pos_;
    pos_ += w;
    if (from >= line_.size()) return {};
    return line_.substr(from, w);
  }

  [[noreturn]] void bad(const Desc& d, std::string_view text, std::size_t w, bool range) {
    std::size_t first = pos_ - w + 1;
    std::string field(text);
    field.resize(w, ' ');
    throw Stop(" ERROR READING LINE " + std::to_string(file_.lineNumber) + " OF " +
                   file_.describe() + " WITH LAYOUT " + layout_.text + ":\n FIELD \"" + field +
                   "\" IN COLUMNS " + std::to_string(first) + "-" + std::to_string(pos_) +
                   (range ? " IS OUT OF RANGE FOR " : " IS NOT A VALID VALUE FOR ") +
                   describeDesc(d),
               kListing);
  }

  [[noreturn]] void mismatch(const Desc& d, const InItem& t) {
    throwItemMismatch(layout_, d, number_, t.kind);
  }

  void value(const Desc& d) {
    const InItem& t = targets_[item_];
    if (d.op == Op::Chars) {
      if (t.kind != ItemKind::Text) mismatch(d, t);
      std::string& s = *static_cast<std::string*>(t.p);
      if (d.w == 0) {
        s.assign(pos_ < line_.size() ? line_.substr(pos_) : std::string_view());
        pos_ = std::max(pos_, line_.size());
      } else {
        std::size_t w = static_cast<std::size_t>(d.w);
        s.assign(take(w));
        s.resize(w, ' ');
      }
      next();
      return;
    }
    const std::size_t w = static_cast<std::size_t>(d.w);
    std::string_view text = take(w);
    Parsed r;
    if (d.op == Op::Int) {
      std::int32_t v = 0;
      if (t.kind == ItemKind::Int) {
        r = parseInteger(text, blankZero_, *static_cast<std::int32_t*>(t.p));
      } else if (t.kind == ItemKind::IntArray) {
        r = parseInteger(text, blankZero_, v);
        static_cast<std::int32_t*>(t.p)[elem_] = v;
      } else {
        mismatch(d, t);
      }
    } else {
      switch (t.kind) {
        case ItemKind::Real:
          r = parseReal(text, d.d, scale_, blankZero_, *static_cast<float*>(t.p));
          break;
        case ItemKind::RealArray:
          r = parseReal(text, d.d, scale_, blankZero_, static_cast<float*>(t.p)[elem_]);
          break;
        case ItemKind::Double:
          r = parseReal(text, d.d, scale_, blankZero_, *static_cast<double*>(t.p));
          break;
        case ItemKind::DoubleArray:
          r = parseReal(text, d.d, scale_, blankZero_, static_cast<double*>(t.p)[elem_]);
          break;
        default:
          mismatch(d, t);
      }
    }
    if (r != Parsed::Ok) bad(d, text, w, r == Parsed::Range);
    next();
  }
};

}  // namespace

void readItems(UnitFile& file, const Layout& layout, std::span<const InItem> targets) {
  Reader reader(file, layout, targets);
  reader.firstLine();
  PlainRealRow row;
  if (targets.size() == 1 && targets[0].count > 0 && plainRealRow(layout, row)) {
    if (targets[0].kind == ItemKind::RealArray) {
      return reader.readPlainRows(row, static_cast<float*>(targets[0].p), targets[0].count);
    }
    if (targets[0].kind == ItemKind::DoubleArray) {
      return reader.readPlainRows(row, static_cast<double*>(targets[0].p), targets[0].count);
    }
  }
  reader.run();
}

void readItemsFromLine(std::string_view line, UnitFile& file, const Layout& layout,
                       std::span<const InItem> targets) {
  Reader reader(file, layout, targets);
  reader.useLine(line);
  reader.run();
}

}  // namespace aq
