#pragma once
// The unit table: every file of a simulation is reached through the number the name file gave
// it. A unit knows its file name and the number of the last line read from it, so input
// messages can say exactly where the trouble is.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace aq {

enum class FileForm { Formatted, Unformatted };
enum class FileAccess { Sequential, Direct };
enum class FileStatus { Unknown, Old };  // Unknown: use if present, create if missing

struct UnitFile {
  int unit = 0;
  std::string name;
  FileForm form = FileForm::Formatted;
  FileAccess access = FileAccess::Sequential;
  int recordLength = 0;  // direct access, in bytes
  int lineNumber = 0;    // number of the last text line read
  int binaryForm = 0;    // binary input: 0 not yet known, 0xFD framed, 0xFC escaped
  bool atEnd = false;    // the last read met the end of the file

  UnitFile() = default;
  UnitFile(const UnitFile&) = delete;
  UnitFile& operator=(const UnitFile&) = delete;
  ~UnitFile();

  // Text input: the next line without its line end; false at end of file.
  bool readLine(std::string& line);
  // The same without a copy: the view stays valid until the next read from the unit, and at
  // least kLinePadding bytes after its end may be read (their contents are not defined), so
  // a line can be scanned a word at a time.
  bool readLine(std::string_view& line);
  static constexpr std::size_t kLinePadding = 8;
  // Text output: appends to the file's buffer (the text carries its own '\n').
  void write(std::string_view text);
  void flush();
  void rewind();

  // Raw bytes, for the binary framing and direct access.
  void writeBytes(const void* data, std::size_t n);
  std::size_t readBytes(void* data, std::size_t n);  // returns the count actually read
  int readByte();                                     // EOF at end of file
  long position();
  void seek(long offset);

  // Direct access by 1-based record number.
  void writeDirect(int record, const void* data, std::size_t n);
  bool readDirect(int record, void* data, std::size_t n);

  // A short description for messages: "UNIT 11 (wells.dat)".
  std::string describe() const;

  std::FILE* fp = nullptr;
  bool isConsole = false;

 private:
  enum class Mode { Idle, Reading, Writing };
  Mode mode_ = Mode::Idle;
  std::unique_ptr<char[]> buffer_;
  char* lineBuffer_ = nullptr;  // grown by getline, reused for every line
  std::size_t lineCapacity_ = 0;
  void toReading();
  void toWriting();
  friend class UnitTable;
};

class UnitTable {
 public:
  UnitTable();
  ~UnitTable();  // flushes and closes every unit
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Opens a file on a unit, replacing whatever the unit held. Throws Stop when the file
  // cannot be opened (or, with FileStatus::Old, does not exist).
  UnitFile& open(int unit, const std::string& name, FileForm form = FileForm::Formatted,
                 FileAccess access = FileAccess::Sequential, int recordLength = 0,
                 FileStatus status = FileStatus::Unknown);
  bool isOpen(int unit) const;
  UnitFile* find(int unit);
  // The unit from firstUnit to lastUnit on which the named file is already open, if any. Files
  // are compared by what they are, not by how they are spelled: the same device and inode, or
  // for a file that does not exist yet the same path once '.', '..' and links are resolved.
  UnitFile* findFile(const std::string& name, int firstUnit, int lastUnit);
  // The file on a unit; throws Stop naming the unit when no file is open on it. Unit 0 is
  // the console (standard output).
  UnitFile& at(int unit);
  void close(int unit);
  void closeRange(int first, int last);
  void flushAll();

 private:
  std::map<int, std::unique_ptr<UnitFile>> files_;
  UnitFile console_;
};

bool fileExists(const std::string& name);
// True when the two names reach the same file (see UnitTable::findFile).
bool sameFile(const std::string& a, const std::string& b);
// Writes one line of text (a '\n' is added) to standard output and flushes it.
void writeConsole(std::string_view line);

}  // namespace aq
