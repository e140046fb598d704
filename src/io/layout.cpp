// Compiling a layout text into its descriptor program, and the cache that keeps every
// compiled layout for the whole run.
#include "io/layout.h"

#include <memory>
#include <unordered_map>

#include "io/layout_program.h"
#include "io/stop.h"

namespace aq {

namespace {

// Bounds both widths and digit counts. The digit buffers in layout_number.cpp (kDigitRoom, 1400)
// rely on it: 309 integer digits, a point and 1000 decimals make 1310 characters, so raising this
// limit means enlarging them too.
constexpr std::int32_t kMaxNumericWidth = 1000;
constexpr std::int32_t kMaxTextWidth = 1000000;
constexpr std::int32_t kMaxCount = 1000000000;
// list and item call each other once per parenthesis level, so this also bounds the call stack.
constexpr int kMaxDepth = 64;

// A recursive descent parser: run opens the outer parenthesis, list and item descend through the
// groups, and each descriptor is appended to the layout's program as soon as it is read. s_ views
// layout.text, so the text must be set before construction and stay unchanged while compiling.
class Compiler {
 public:
  explicit Compiler(Layout& layout) : layout_(layout), s_(layout.text) {}

  void run() {
    skipBlanks();
    if (!take('(')) fail("A LAYOUT MUST BEGIN WITH (");
    list(1);
    skipBlanks();
    if (p_ != s_.size()) fail("TEXT FOLLOWS THE CLOSING PARENTHESIS");
    markReversion();
  }

 private:
  Layout& layout_;
  std::string_view s_;
  std::size_t p_ = 0;
  // Program index of the GroupOpen of the last group closed directly inside the outer parentheses;
  // meaningful only once anyOuterGroup_ is set.
  std::size_t lastOuterGroup_ = 0;
  bool anyOuterGroup_ = false;

  // The column is the reading position counted from 1, which may already lie beyond the offending
  // character.
  [[noreturn]] void fail(const std::string& why) {
    throw LayoutError{why + " AT COLUMN " + std::to_string(p_ + 1)};
  }

  void skipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  // Skips blanks and folds to upper case, so "1 0 x" reads as 10X. Quoted and H texts must
  // therefore read s_ directly. A '\0' stands for the end of the text.
  char peek() {
    skipBlanks();
    if (p_ >= s_.size()) return '\0';
    char c = s_[p_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  bool atDigit() {
    char c = peek();
    return c >= '0' && c <= '9';
  }
  std::int32_t number(std::int32_t limit, const char* what) {
    if (!atDigit()) fail(std::string("MISSING ") + what);
    std::int64_t v = 0;
    // atDigit leaves p_ on the digit itself, past any blanks. Testing the limit after each digit
    // keeps v far below the 64-bit range however long the digit string is.
    while (atDigit()) {
      v = v * 10 + (s_[p_++] - '0');
      if (v > limit) fail(std::string(what) + " TOO LARGE");
    }
    return static_cast<std::int32_t>(v);
  }

  void emit(const Desc& d) {
    std::vector<Desc>& program = layout_.program;
    // nX ahead of a single data descriptor becomes its lead: one step less per value.
    if (isDataOp(d.op) && d.repeat == 1 && !program.empty() && program.back().op == Op::Skip) {
      Desc fused = d;
      fused.lead = program.back().e;
      program.back() = fused;
      return;
    }
    program.push_back(d);
  }

  // One comma-separated list, up to and including its closing parenthesis.
  void list(int depth) {
    if (depth > kMaxDepth) fail("PARENTHESES NESTED TOO DEEPLY");
    if (depth > layout_.maxDepth) layout_.maxDepth = depth;
    if (take(')')) return;  // an empty list
    for (;;) {
      item(depth);
      char c = peek();
      if (c == ')') {
        ++p_;
        return;
      }
      if (c == '\0') fail("MISSING CLOSING PARENTHESIS");
      if (take(',')) {
        if (peek() == ')' || peek() == ',') fail("EMPTY ITEM");
        continue;
      }
      // Slashes, colons and a scale factor need no comma around them; neither does anything
      // that follows them.
      Op last = layout_.program.back().op;
      bool open = last == Op::Slash || last == Op::Colon || last == Op::Scale;
      if (!open && c != '/' && c != ':') fail("MISSING COMMA");
    }
  }

  void item(int depth) {
    bool negative = false, sign = false;
    if (peek() == '+' || peek() == '-') {
      sign = true;
      negative = s_[p_++] == '-';
    }
    bool counted = atDigit();
    // Without a count n is 1, so a bare X skips one column.
    std::int32_t n = counted ? number(kMaxCount, "COUNT") : 1;
    char c = peek();
    if (sign && c != 'P') fail("A SIGN MAY ONLY PRECEDE P");
    // Must come before the step past the letter, which would otherwise move p_ beyond the end.
    if (c == '\0') fail("MISSING CLOSING PARENTHESIS");
    ++p_;
    Desc d{};
    d.repeat = n;
    // 0P is let through because there the number is a scale factor, not a repetition.
    if (counted && n == 0 && c != 'P') fail("A COUNT MUST BE POSITIVE");
    switch (c) {
      case '(': {
        // An index, not a reference, since the nested list can grow and reallocate the program.
        // The two ends link to each other: (I3,2(F5.1),A) gives Int, GroupOpen, Fixed, GroupClose,
        // Chars, with link 3 in entry 1 and link 1 in entry 3. The outer parentheses emit nothing.
        std::size_t open = layout_.program.size();
        d.op = Op::GroupOpen;
        emit(d);
        list(depth + 1);
        Desc close{};
        close.op = Op::GroupClose;
        close.link = static_cast<std::int32_t>(open);
        layout_.program[open].link = static_cast<std::int32_t>(layout_.program.size());
        emit(close);
        // Each group at this level overwrites the one before, so the last remains for
        // markReversion.
        if (depth == 1) {
          lastOuterGroup_ = open;
          anyOuterGroup_ = true;
        }
        return;
      }
      case 'P':
        if (!counted) fail("P NEEDS A SCALE FACTOR");
        d.op = Op::Scale;
        d.e = negative ? -n : n;
        // For P and X the number is the operand, held in e, so the repeat goes back to 1. A slash
        // keeps it as a repeat: 3/ is one descriptor.
        d.repeat = 1;
        emit(d);
        return;
      case 'X':
        d.op = Op::Skip;
        d.e = n;
        d.repeat = 1;
        emit(d);
        return;
      case '/':
        d.op = Op::Slash;
        emit(d);
        return;
      case ':':
        if (counted) fail("A COUNT CANNOT PRECEDE :");
        d.op = Op::Colon;
        emit(d);
        return;
      case '\'':
      case '"':
        literal(d, c);
        return;
      case 'H':
        if (!counted) fail("H NEEDS A CHARACTER COUNT");
        // The n characters start right after the H and are taken raw, blanks, quotes and
        // parentheses included: 3H AB yields " AB".
        if (s_.size() - p_ < static_cast<std::size_t>(n)) fail("H TEXT RUNS PAST THE END");
        d.op = Op::Literal;
        d.repeat = 1;
        d.textBegin = static_cast<std::uint32_t>(layout_.literals.size());
        layout_.literals.append(s_.substr(p_, static_cast<std::size_t>(n)));
        d.textSize = static_cast<std::uint32_t>(n);
        p_ += static_cast<std::size_t>(n);
        emit(d);
        return;
      default:
        break;
    }
    if (control(c, counted)) return;
    data(c, d);
  }

  // Reads up to the closing quote; a doubled quote stands for one, so 'DON''T' stores DON'T. The
  // text goes into the shared literals string and is kept as offset and size, which stay valid
  // when that string grows. A count ahead of the quote remains as the repeat.
  void literal(Desc& d, char quote) {
    d.op = Op::Literal;
    d.textBegin = static_cast<std::uint32_t>(layout_.literals.size());
    for (;;) {
      if (p_ >= s_.size()) fail("UNTERMINATED TEXT");
      char c = s_[p_++];
      if (c == quote) {
        if (p_ < s_.size() && s_[p_] == quote) {
          ++p_;
        } else {
          break;
        }
      }
      layout_.literals.push_back(c);
    }
    d.textSize = static_cast<std::uint32_t>(layout_.literals.size() - d.textBegin);
    emit(d);
  }

  // Tabs, blank and sign modes. Returns false when c starts none of them.
  bool control(char c, bool counted) {
    Desc d{};
    if (c == 'T') {
      d.op = Op::Tab;
      if (take('L')) {
        d.op = Op::TabLeft;
      } else if (take('R')) {
        d.op = Op::TabRight;
      }
      d.e = number(kMaxTextWidth, "TAB POSITION");
      if (d.e == 0) fail("A TAB POSITION MUST BE POSITIVE");
    } else if (c == 'B') {
      if (take('N')) {
        d.op = Op::BlankNull;
      } else if (take('Z')) {
        d.op = Op::BlankZero;
      } else {
        fail("UNKNOWN DESCRIPTOR B");
      }
    } else if (c == 'S') {
      // S and SS both give SignPlain; the comma expression only consumes the optional second S.
      d.op = take('P') ? Op::SignPlus : (take('S'), Op::SignPlain);
    } else {
      return false;
    }
    if (counted) fail("A COUNT CANNOT PRECEDE T, B OR S DESCRIPTORS");
    emit(d);
    return true;
  }

  void data(char c, Desc& d) {
    switch (c) {
      case 'I':
        d.op = Op::Int;
        d.w = number(kMaxNumericWidth, "FIELD WIDTH");
        // Marks that no minimum was given, as distinct from I5.0, where it is zero.
        d.d = -1;
        if (take('.')) {
          d.d = number(kMaxNumericWidth, "MINIMUM DIGITS");
          if (d.d > d.w) fail("MORE MINIMUM DIGITS THAN THE FIELD WIDTH");
        }
        break;
      case 'F':
        d.op = Op::Fixed;
        widthAndDigits(d);
        break;
      case 'E':
        if (take('S')) {
          d.op = Op::Sci;
        } else if (peek() == 'N') {
          fail("UNSUPPORTED DESCRIPTOR EN");
        } else {
          d.op = Op::Exp;
        }
        widthAndDigits(d);
        exponentDigits(d);
        break;
      case 'D':
        d.op = Op::Exp;
        // Only the letter sets D apart from E. It takes no exponent width, so the E3 of D12.4E3 is
        // left over and fails for want of a comma.
        d.letter = 'D';
        widthAndDigits(d);
        break;
      case 'G':
        d.op = Op::General;
        widthAndDigits(d);
        exponentDigits(d);
        break;
      case 'A':
        d.op = Op::Chars;
        // Width 0 means a bare A, which is why this case returns ahead of the zero width check
        // below.
        d.w = 0;
        if (atDigit()) {
          d.w = number(kMaxTextWidth, "FIELD WIDTH");
          if (d.w == 0) fail("A FIELD WIDTH MUST BE POSITIVE");
        }
        emit(d);
        return;
      default:
        // item has already passed the letter; stepping back makes both the quoted character and
        // the column point at it.
        --p_;
        fail(std::string("UNKNOWN DESCRIPTOR ") + s_[p_]);
    }
    if (d.w == 0) fail("A FIELD WIDTH MUST BE POSITIVE");
    emit(d);
  }

  void widthAndDigits(Desc& d) {
    d.w = number(kMaxNumericWidth, "FIELD WIDTH");
    if (!take('.')) fail("MISSING . AND DIGIT COUNT");
    d.d = number(kMaxNumericWidth, "DIGIT COUNT");
  }

  void exponentDigits(Desc& d) {
    if (!take('E')) return;
    d.e = number(9, "EXPONENT DIGITS");
    // Zero cannot be allowed as a width, since describeDesc takes an e of zero to mean that none
    // was given.
    if (d.e == 0) fail("EXPONENT DIGITS MUST BE POSITIVE");
  }

  // Sets where the program resumes when items remain at its end: the last outer group, or the
  // start if there is none. (I3,2(F5.1),A) resumes at entry 1. revertsToData tells whether that
  // stretch holds a data descriptor; without one, repeating it could never use up an item.
  void markReversion() {
    layout_.reversion = anyOuterGroup_ ? lastOuterGroup_ : 0;
    for (std::size_t i = layout_.reversion; i < layout_.program.size(); ++i) {
      if (isDataOp(layout_.program[i].op)) layout_.revertsToData = true;
    }
  }
};

// With is_transparent and the transparent std::equal_to<>, the cache can be searched by
// string_view without building a string. The standard library guarantees equal hashes for a string
// and a view of the same characters.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Cache = std::unordered_map<std::string, std::unique_ptr<Layout>, TextHash, std::equal_to<>>;

Cache& cache() {
  static Cache c;
  return c;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// The key is the exact text, so layouts differing only in blanks or case are compiled separately.
// A text that fails throws before it reaches the cache and is compiled again on the next call.
const Layout& compileLayout(std::string_view text) {
  Cache& c = cache();
  if (auto it = c.find(text); it != c.end()) return *it->second;
  auto layout = std::make_unique<Layout>();
  layout->text = std::string(text);
  Compiler(*layout).run();
  // Taken before the pointer is moved; the move hands over ownership but leaves the Layout where
  // it is, so the reference holds.
  const Layout& ref = *layout;
  c.emplace(std::string(text), std::move(layout));
  return ref;
}

const Layout& compileProgramLayout(std::string_view text) {
  try {
    return compileLayout(text);
  } catch (const LayoutError& e) {
    throw Stop(" INVALID LAYOUT " + std::string(text) + ": " + e.reason, kListing);
  }
}

const Layout& compileUserLayout(std::string_view text, const UnitFile& from) {
  try {
    return compileLayout(text);
  } catch (const LayoutError& e) {
    throw Stop(" INVALID FORMAT " + std::string(trimmed(text)) + " READ FROM " + from.describe() +
                   "\n " + e.reason,
               kListing);
  }
}

std::string_view layoutText(const Layout& layout) { return layout.text; }

// Rebuilds the notation for messages, such as I5.3 or ES12.4E3, without repeat count or lead. A
// negative d leaves out the point, and descriptors that take no data come out as TEXT.
std::string describeDesc(const Desc& d) {
  std::string out;
  auto add = [&out](std::int32_t v) { out.append(std::to_string(v)); };
  switch (d.op) {
    case Op::Int: out.push_back('I'); break;
    case Op::Fixed: out.push_back('F'); break;
    case Op::Exp: out.push_back(d.letter); break;
    case Op::Sci: out.append("ES"); break;
    case Op::General: out.push_back('G'); break;
    case Op::Chars: out.push_back('A'); break;
    default: return "TEXT";
  }
  if (d.op == Op::Chars) {
    if (d.w > 0) add(d.w);
    return out;
  }
  add(d.w);
  if (d.d >= 0) {
    out.push_back('.');
    add(d.d);
  }
  if (d.e > 0) {
    out.push_back('E');
    add(d.e);
  }
  return out;
}

void throwNoDescriptor(const Layout& layout, std::size_t itemNumber) {
  throw Stop(" LAYOUT " + layout.text + " HAS NO DESCRIPTOR FOR ITEM " + std::to_string(itemNumber),
             kListing);
}

void throwItemMismatch(const Layout& layout, const Desc& desc, std::size_t itemNumber,
                       ItemKind kind) {
  // Indexed by the value of ItemKind, so the order must follow that enum and a new kind needs an
  // entry here. Arrays are named by their element type.
  static const char* const names[] = {"INTEGER", "REAL", "DOUBLE PRECISION", "TEXT",
                                      "INTEGER", "REAL", "DOUBLE PRECISION"};
  throw Stop(" LAYOUT " + layout.text + " CANNOT TAKE ITEM " + std::to_string(itemNumber) + " (" +
                 names[static_cast<int>(kind)] + ") WITH " + describeDesc(desc),
             kListing);
}

}  // namespace aq
