// Writing items through a compiled layout: the descriptor program is walked once per line,
// each value edited straight into the output text.
#include <cstring>

#include "io/layout.h"
#include "io/layout_number.h"
#include "io/layout_program.h"
#include "io/stop.h"

namespace aq {

namespace {

// Acts as the walker for walkLayout, editing one value into out_ per data descriptor. Positions
// are offsets because out_ may reallocate as it grows. After a tab, pos_ may stand left or right
// of the end of out_; columns count from lineStart_.
class Writer {
 public:
  Writer(std::string& out, const Layout& layout, std::span<const OutItem> items)
      : out_(out), layout_(layout), items_(items), lineStart_(out.size()), pos_(out.size()) {
    // Passes over leading items of count 0, so that done() is right before the first value.
    skipEmpty();
  }

  void run() {
    walkLayout(layout_, *this);
    // The walk leaves its last line open. With (I5/) and one item, the slash ends the first line
    // and this adds an empty one.
    endLine();
  }

  bool done() const { return item_ >= items_.size(); }
  std::size_t itemNumber() const { return number_; }
  void data(const Desc& d) {
    if (d.lead) skip(d.lead);
    value(d);
  }

  void skip(std::int32_t columns) {
    pos_ += static_cast<std::size_t>(columns);
    // Blanks are added only past the end of the text; columns already written, after a tab back,
    // stay unchanged.
    if (pos_ > out_.size()) out_.append(pos_ - out_.size(), ' ');
  }

  void newLine() { endLine(); }

  void control(const Desc& d) {
    switch (d.op) {
      case Op::Literal:
        for (std::int32_t r = 0; r < d.repeat; ++r) {
          std::memcpy(field(d.textSize), layout_.literals.data() + d.textBegin, d.textSize);
        }
        break;
      case Op::Skip:
      case Op::TabRight:
        skip(d.e);
        break;
      case Op::Tab:
        // A tab only moves pos_, and field() fills any gap when something is written there. A tab
        // that ends the layout therefore leaves no trailing blanks, unlike a skip.
        pos_ = lineStart_ + static_cast<std::size_t>(d.e) - 1;
        break;
      case Op::TabLeft:
        // Compared before subtracting because the offsets are unsigned: TL5 from column 3 stops at
        // column 1.
        pos_ = pos_ - lineStart_ > static_cast<std::size_t>(d.e) ? pos_ - d.e : lineStart_;
        break;
      case Op::Scale:
        scale_ = d.e;
        break;
      case Op::SignPlus:
        plus_ = true;
        break;
      case Op::SignPlain:
        plus_ = false;
        break;
      default:  // blank modes concern input only
        break;
    }
  }

 private:
  std::string& out_;
  const Layout& layout_;
  std::span<const OutItem> items_;
  std::size_t item_ = 0;    // current item
  std::size_t elem_ = 0;    // current element of an array item
  std::size_t number_ = 1;  // ordinal of the current value, for messages
  std::size_t lineStart_;
  std::size_t pos_;
  int scale_ = 0;
  bool plus_ = false;

  void skipEmpty() {
    while (item_ < items_.size() && items_[item_].count == 0) ++item_;
  }

  void next() {
    ++number_;
    if (++elem_ >= items_[item_].count) {
      elem_ = 0;
      ++item_;
      skipEmpty();
    }
  }

  // The place for w characters at the current position; the line grows as needed.
  char* field(std::size_t w) {
    if (pos_ > out_.size()) out_.append(pos_ - out_.size(), ' ');
    // The added characters are zero bytes until the caller fills them, and the pointer holds only
    // until out_ grows again.
    if (pos_ + w > out_.size()) out_.resize(pos_ + w);
    char* p = out_.data() + pos_;
    pos_ += w;
    return p;
  }

  void endLine() {
    // Goes at the end of the text, not at pos_, so that text to the right of a tab back is kept.
    out_.push_back('\n');
    lineStart_ = pos_ = out_.size();
  }

  [[noreturn]] void mismatch(const Desc& d, const OutItem& it) {
    throwItemMismatch(layout_, d, number_, it.kind);
  }

  void value(const Desc& d) {
    const OutItem& it = items_[item_];
    if (d.op == Op::Int) {
      std::int32_t v;
      if (it.kind == ItemKind::Int) {
        v = it.i;
      } else if (it.kind == ItemKind::IntArray) {
        v = it.ip[elem_];
      } else {
        mismatch(d, it);
      }
      editInteger(field(static_cast<std::size_t>(d.w)), d.w, d.d, v, plus_);
    } else if (d.op == Op::Chars) {
      if (it.kind != ItemKind::Text) mismatch(d, it);
      std::string_view t = it.text;
      if (d.w == 0) {
        std::memcpy(field(t.size()), t.data(), t.size());
      } else {
        std::size_t w = static_cast<std::size_t>(d.w);
        char* p = field(w);
        // Text that is too long keeps its first w characters and shorter text is right-justified:
        // under A3, ABCDE gives ABC, and X follows two blanks.
        if (t.size() >= w) {
          std::memcpy(p, t.data(), w);
        } else {
          std::memset(p, ' ', w - t.size());
          std::memcpy(p + (w - t.size()), t.data(), t.size());
        }
      }
    } else {
      double v;
      switch (it.kind) {
        case ItemKind::Real: v = it.f; break;
        case ItemKind::Double: v = it.d; break;
        case ItemKind::RealArray: v = it.fp[elem_]; break;
        case ItemKind::DoubleArray: v = it.dp[elem_]; break;
        default: mismatch(d, it);
      }
      RealEdit f{d.w, d.d, d.e, scale_, d.letter, plus_};
      char* p = field(static_cast<std::size_t>(d.w));
      switch (d.op) {
        case Op::Fixed: editFixed(p, f, v); break;
        case Op::Exp: editExponent(p, f, v); break;
        // f is a local copy, so one digit ahead of the point replaces the kP factor for this field
        // while scale_ stays in force for later ones.
        case Op::Sci: f.scale = 1; editExponent(p, f, v); break;
        default: editGeneral(p, f, v); break;
      }
    }
    next();
  }
};

}  // namespace

void formatItems(std::string& out, const Layout& layout, std::span<const OutItem> items) {
  Writer(out, layout, items).run();
}

void writeItems(UnitFile& file, const Layout& layout, std::span<const OutItem> items) {
  thread_local std::string buffer;
  // A Stop thrown while formatting leaves partial text here, which must not reach the next call's
  // output.
  buffer.clear();
  formatItems(buffer, layout, items);
  file.write(buffer);
}

}  // namespace aq
