#include "dump/dump.h"

#include "dump/csv.h"
#include "dump/groups.h"
#include "dump/record_file.h"

namespace aq::dump {

namespace {

// Output is gathered and written in blocks of this many bytes.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

void flushText(std::string& text, std::ostream& out) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

}  // namespace

int dumpFile(const std::string& path, bool summary, std::ostream& out, std::ostream& err) {
  std::string text;
  try {
    RecordFile file(path);
    if (!file.next()) file.fail("the file holds no records");
    const FileKind kind = detectKind(file);
    text = summary ? summaryHeader() : csvHeader(kind);
    Group group;
    do {
      readGroup(file, kind, group);
      if (summary) {
        appendSummaryLine(group, text);
      } else {
        appendCsvRows(kind, group, text);
      }
      if (text.size() >= kFlushAt) flushText(text, out);
    } while (file.next());
    flushText(text, out);
    out.flush();
    return out ? 0 : 1;
  } catch (const DumpError& e) {
    // What was decoded before the damage is still written, then the message.
    flushText(text, out);
    out.flush();
    err << "aquiron-dump: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace aq::dump
