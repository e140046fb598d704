#pragma once
// The CSV text of decoded saves: one header line per kind of file and one line per value, or
// with --summary one line per save (label, period, step, shape, min, max, sum). Reals are
// written in the shortest form that reads back to the same single-precision value.
#include <ostream>
#include <string>

#include "dump/groups.h"

namespace aq::dump {

// Text gathered in memory and written to the stream in blocks of about a megabyte, so that
// a group of a million values is never held whole.
class TextSink {
 public:
  explicit TextSink(std::ostream& out) : out_(out) {}
  std::string& text() { return text_; }
  void maybeFlush() {
    if (text_.size() >= kBlock) flush();
  }
  void flush();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::ostream& out_;
  std::string text_;
};

std::string csvHeader(FileKind kind);
// Appends the lines of one group to the sink.
void appendCsvRows(FileKind kind, const Group& group, TextSink& sink);

std::string summaryHeader();
void appendSummaryLine(const Group& group, std::string& out);

}  // namespace aq::dump
