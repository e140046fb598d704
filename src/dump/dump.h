#pragma once
// The whole dump of one binary result file: its kind told from its records, then its CSV
// lines (or summary lines) written to `out` as they are decoded. A file that cannot be
// decoded ends the dump with one message on `err` naming the record and its byte; the
// return value is the program's exit status, 0 or 1.
#include <ostream>
#include <string>

namespace aq::dump {

int dumpFile(const std::string& path, bool summary, std::ostream& out, std::ostream& err);

}  // namespace aq::dump
