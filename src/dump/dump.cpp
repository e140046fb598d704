/*
 * Runs one dump as a single pass in which the first record fixes both the kind and the header
 * line.
 */
#include "dump/dump.h"

#include "dump/csv.h"
#include "dump/groups.h"
#include "dump/record_file.h"

namespace aq::dump {

int dumpFile(const std::string& path, bool summary, std::ostream& out, std::ostream& err) {
  // Declared outside the try block so that the handler can still flush the rows gathered before
  // the failure.
  TextSink sink(out);
  try {
    RecordFile file(path);
    if (!file.next()) file.fail("the file holds no records");
    const FileKind kind = detectKind(file);
    sink.text() = summary ? summaryHeader() : csvHeader(kind);
    Group group;
    // The loop tests at its end because next() has already made the first header current.
    do {
      readGroup(file, kind, group);
      if (summary) {
        appendSummaryLine(group, sink.text());
        sink.maybeFlush();
      } else {
        appendCsvRows(kind, group, sink);
      }
    } while (file.next());
    sink.flush();
    out.flush();
    return out ? 0 : 1;
  } catch (const DumpError& e) {
    // What was decoded before the damage is still written, then the message.
    sink.flush();
    out.flush();
    err << "aquiron-dump: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace aq::dump
