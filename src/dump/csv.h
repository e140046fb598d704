#pragma once
// The CSV text of decoded saves: one header line per kind of file and one line per value, or
// with --summary one line per save (label, period, step, shape, min, max, sum). Reals are
// written in the shortest form that reads back to the same single-precision value.
#include <string>

#include "dump/groups.h"

namespace aq::dump {

std::string csvHeader(FileKind kind);
// Appends the lines of one group to `out`.
void appendCsvRows(FileKind kind, const Group& group, std::string& out);

std::string summaryHeader();
void appendSummaryLine(const Group& group, std::string& out);

}  // namespace aq::dump
