#include "dump/csv.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

namespace aq::dump {

namespace {

template <class T>
void appendNumber(std::string& out, T value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

// The label without its padding; quoted when it holds a comma or a quote.
std::string labelField(const std::string& label) {
  const std::size_t first = label.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::string text = label.substr(first, label.find_last_not_of(' ') - first + 1);
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The fields that open every line of the group: period, step, and for layer saves the two
// times, then the label.
std::string linePrefix(FileKind kind, const Group& g) {
  std::string p;
  appendNumber(p, g.period);
  p += ',';
  appendNumber(p, g.step);
  p += ',';
  if (kind == FileKind::LayerSave) {
    appendNumber(p, g.periodTime);
    p += ',';
    appendNumber(p, g.totalTime);
    p += ',';
  }
  p += labelField(g.label);
  p += ',';
  return p;
}

// One line: the group's prefix, the three cell numbers and the value, the numbers built in a
// buffer of the line's own and appended with the prefix in two copies.
void appendRow(std::string& out, const std::string& prefix, int layer, int row, int column,
               float value) {
  char line[64];
  char* const end = line + sizeof line;
  char* at = std::to_chars(line, end, layer).ptr;
  *at++ = ',';
  at = std::to_chars(at, end, row).ptr;
  *at++ = ',';
  at = std::to_chars(at, end, column).ptr;
  *at++ = ',';
  at = std::to_chars(at, end, value).ptr;
  *at++ = '\n';
  out += prefix;
  out.append(line, static_cast<std::size_t>(at - line));
}

std::string shapeText(const Group& g) {
  std::string s;
  if (g.shape == Shape::List) {
    appendNumber(s, g.items.size());
    return s + (g.items.size() == 1 ? " item" : " items");
  }
  appendNumber(s, g.numCols);
  s += 'x';
  appendNumber(s, g.numRows);
  if (g.shape == Shape::Grid) {
    s += 'x';
    appendNumber(s, g.numLayers);
  } else if (g.shape == Shape::Layer) {
    s += " layer ";
    appendNumber(s, g.layer);
  }
  return s;
}

}  // namespace

std::string csvHeader(FileKind kind) {
  if (kind == FileKind::LayerSave) {
    return "period,step,period_time,total_time,label,layer,row,column,value\n";
  }
  // Budget and link files alike; the budget file's compact list items carry no auxiliary
  // values, so no further columns follow.
  return "period,step,label,layer,row,column,value\n";
}

void TextSink::flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void appendCsvRows(FileKind kind, const Group& g, TextSink& sink) {
  const std::string prefix = linePrefix(kind, g);
  std::string& out = sink.text();
  const std::size_t perLayer = static_cast<std::size_t>(g.numCols) * g.numRows;
  switch (g.shape) {
    case Shape::Layer:
    case Shape::Grid:
      for (std::size_t n = 0; n < g.values.size(); ++n) {
        const std::size_t rest = n % perLayer;
        const int layer = g.shape == Shape::Layer ? g.layer : static_cast<int>(n / perLayer) + 1;
        appendRow(out, prefix, layer, static_cast<int>(rest / g.numCols) + 1,
                  static_cast<int>(rest % g.numCols) + 1, g.values[n]);
        sink.maybeFlush();
      }
      return;
    case Shape::Areal:
      for (std::size_t n = 0; n < g.values.size(); ++n) {
        appendRow(out, prefix, g.layers[n], static_cast<int>(n / g.numCols) + 1,
                  static_cast<int>(n % g.numCols) + 1, g.values[n]);
        sink.maybeFlush();
      }
      return;
    case Shape::List:
      for (const ListItem& item : g.items) {
        appendRow(out, prefix, item.layer, item.row, item.column, item.value);
        sink.maybeFlush();
      }
      return;
  }
}

std::string summaryHeader() { return "label,period,step,shape,min,max,sum\n"; }

void appendSummaryLine(const Group& g, std::string& out) {
  float low = std::numeric_limits<float>::infinity();
  float high = -low;
  double sum = 0;
  std::size_t count = 0;
  auto take = [&](float v) {
    low = std::min(low, v);
    high = std::max(high, v);
    sum += v;
    ++count;
  };
  if (g.shape == Shape::List) {
    for (const ListItem& item : g.items) take(item.value);
  } else {
    for (float v : g.values) take(v);
  }
  out += labelField(g.label);
  out += ',';
  appendNumber(out, g.period);
  out += ',';
  appendNumber(out, g.step);
  out += ',';
  out += shapeText(g);
  out += ',';
  // An empty list has no extremes.
  if (count > 0) appendNumber(out, low);
  out += ',';
  if (count > 0) appendNumber(out, high);
  out += ',';
  // Summed in double precision, written in the precision of the values themselves.
  appendNumber(out, static_cast<float>(sum));
  out += '\n';
}

}  // namespace aq::dump
