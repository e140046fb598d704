#pragma once
// The compiled form of a layout: a flat list of descriptors that the writer and the reader
// walk with a small stack of group repeat counters.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "io/layout.h"
#include "io/stop.h"

namespace aq {

enum class Op : std::uint8_t {
  // data descriptors (each takes one item per repetition)
  Int,      // Iw or Iw.m
  Fixed,    // Fw.d
  Exp,      // Ew.d[Ee], Dw.d (letter 'D')
  Sci,      // ESw.d[Ee]
  General,  // Gw.d[Ee]
  Chars,    // A or Aw
  // control descriptors
  Literal,   // quoted text or nH text
  Skip,      // nX
  Tab,       // Tn
  TabLeft,   // TLn
  TabRight,  // TRn
  Slash,     // r/
  Colon,     // :
  Scale,     // kP
  BlankNull, // BN
  BlankZero, // BZ
  SignPlus,  // SP
  SignPlain, // S, SS
  GroupOpen,
  GroupClose,
};

inline bool isDataOp(Op op) { return op <= Op::Chars; }

struct Desc {
  Op op;
  char letter = 'E';    // exponent letter for Exp ('E' or 'D')
  std::int32_t repeat = 1;
  std::int32_t w = 0;   // field width; 0 for A without width
  std::int32_t d = 0;   // fraction digits; minimum digits m for Iw.m (-1: none)
  std::int32_t e = 0;   // exponent digits (0: default form); scale k for Scale; count for X, T
  std::int32_t link = 0;  // GroupOpen: index of its close; GroupClose: index of its open
  std::int32_t lead = 0;  // data descriptors: columns skipped (blanks written) ahead of the field
  std::uint32_t textBegin = 0, textSize = 0;  // Literal: range in Layout::literals
};

struct Layout {
  std::string text;       // the layout as written
  std::vector<Desc> program;
  std::string literals;   // the text of every literal, back to back
  std::size_t reversion = 0;  // where the items continue after the closing parenthesis
  bool revertsToData = false; // the part from `reversion` to the end holds a data descriptor
  int maxDepth = 0;
};

// Pieces shared by the writer and the reader.
[[noreturn]] void throwItemMismatch(const Layout& layout, const Desc& desc, std::size_t itemNumber,
                                    ItemKind kind);
[[noreturn]] void throwNoDescriptor(const Layout& layout, std::size_t itemNumber);
std::string describeDesc(const Desc& desc);

// Walks the program for one record. Data descriptors take items while the walker has any;
// the record ends at the first data descriptor or colon that finds none, or at the closing
// parenthesis when none are left; items beyond the program start a new line and continue
// from the reversion point. The walker W provides: bool done(), std::size_t itemNumber(),
// void data(const Desc&) (one item, after the descriptor's lead), void skip(columns),
// void control(const Desc&) (text, positions and modes) and void newLine().
template <class W>
void walkLayout(const Layout& layout, W& walker) {
  const std::vector<Desc>& program = layout.program;
  const std::size_t size = program.size();
  std::array<std::int32_t, 72> counts;
  int depth = 0;
  std::size_t pc = 0;
  for (;;) {
    if (pc == size) {
      if (walker.done()) return;
      if (!layout.revertsToData) throwNoDescriptor(layout, walker.itemNumber());
      walker.newLine();
      pc = layout.reversion;
      depth = 0;
      continue;
    }
    const Desc& d = program[pc];
    if (isDataOp(d.op)) {
      for (std::int32_t r = 0; r < d.repeat; ++r) {
        if (walker.done()) {
          if (d.lead) walker.skip(d.lead);  // the blanks ahead of the field are still written
          return;
        }
        walker.data(d);
      }
    } else {
      switch (d.op) {
        case Op::Slash:
          for (std::int32_t r = 0; r < d.repeat; ++r) walker.newLine();
          break;
        case Op::Colon:
          if (walker.done()) return;
          break;
        case Op::GroupOpen:
          counts[depth++] = d.repeat;
          break;
        case Op::GroupClose:
          if (--counts[depth - 1] > 0) {
            pc = static_cast<std::size_t>(d.link) + 1;
            continue;
          }
          --depth;
          break;
        default:
          walker.control(d);
          break;
      }
    }
    ++pc;
  }
}

}  // namespace aq
