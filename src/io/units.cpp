/*
 * Keeps a table of files keyed by unit number and does text, raw-byte and fixed-record transfers
 * on each through a buffered C stream. One stream can serve both directions, so a transfer first
 * passes through toReading or toWriting, which reposition the stream when the direction changes.
 * Rewinding or seeking drops back to the idle mode, so the next transfer switches again. The table
 * owns its files, and erasing an entry closes the stream behind it.
 */
#include "io/units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "io/stop.h"

namespace aq {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

UnitFile::~UnitFile() {
  // The stream still uses buffer_, a member that is destroyed only after this body has run, so the
  // file must be closed here. The console's stream is stdout and is left open.
  if (fp && !isConsole) {
    std::fflush(fp);
    std::fclose(fp);
  }
  std::free(lineBuffer_);
}

std::string UnitFile::describe() const {
  if (isConsole) return "KEYBOARD";
  return "UNIT " + std::to_string(unit) + " (" + name + ")";
}

void UnitFile::toReading() {
  if (mode_ == Mode::Reading) return;
  if (mode_ == Mode::Writing) std::fflush(fp);
  // C requires a flush or a positioning call between output and input on one stream; a seek by
  // zero meets that and leaves the position unchanged.
  std::fseek(fp, 0, SEEK_CUR);
  mode_ = Mode::Reading;
}

void UnitFile::toWriting() {
  if (mode_ == Mode::Writing) return;
  // A sequential write ends the file: whatever followed the write position is gone.
  std::fseek(fp, 0, SEEK_CUR);
  // ftruncate works on the descriptor below the stream, so it relies on the seek above to bring
  // the two into step. After 20 bytes of a 50-byte file have been read, the first write cuts the
  // file to 20. Direct files skip this and keep their later records.
  if (access == FileAccess::Sequential && !isConsole) {
    long at = std::ftell(fp);
    if (at >= 0 && ::ftruncate(::fileno(fp), at) != 0) {
      throw Stop(" ERROR WRITING " + describe() + ": " + std::strerror(errno), kListing);
    }
  }
  mode_ = Mode::Writing;
}

bool UnitFile::readLine(std::string_view& line) {
  toReading();
  ssize_t got = ::getline(&lineBuffer_, &lineCapacity_, fp);
  if (got < 0) {
    line = {};
    atEnd = true;
    return false;
  }
  std::size_t n = static_cast<std::size_t>(got);
  // getline makes room only for the text and its terminator. A 100-byte line needs a capacity of
  // 108 here, and a smaller buffer grows to 172.
  if (lineCapacity_ < n + kLinePadding) {
    // Room for the padding once, when the longest line so far arrives; getline keeps it.
    char* grown = static_cast<char*>(std::realloc(lineBuffer_, n + kLinePadding + 64));
    if (!grown) throw Stop(" OUT OF MEMORY READING " + describe(), kListing);
    lineBuffer_ = grown;
    lineCapacity_ = n + kLinePadding + 64;
  }
  // AB followed by CR and LF arrives as 4 bytes and leaves 2; a last line without a line end is
  // returned whole.
  if (n > 0 && lineBuffer_[n - 1] == '\n') --n;
  if (n > 0 && lineBuffer_[n - 1] == '\r') --n;
  line = std::string_view(lineBuffer_, n);
  ++lineNumber;
  atEnd = false;
  return true;
}

bool UnitFile::readLine(std::string& line) {
  std::string_view view;
  const bool got = readLine(view);
  line.assign(view);
  return got;
}

void UnitFile::write(std::string_view text) {
  toWriting();
  if (std::fwrite(text.data(), 1, text.size(), fp) != text.size()) {
    throw Stop(" ERROR WRITING " + describe() + ": " + std::strerror(errno), kListing);
  }
}

void UnitFile::flush() {
  if (fp) std::fflush(fp);
}

void UnitFile::rewind() {
  if (mode_ == Mode::Writing) std::fflush(fp);
  std::fseek(fp, 0, SEEK_SET);
  // Idle forces a mode switch on the next transfer, so writing to a sequential file straight after
  // a rewind first cuts it to zero length.
  mode_ = Mode::Idle;
  lineNumber = 0;
  binaryForm = 0;
  atEnd = false;
}

void UnitFile::writeBytes(const void* data, std::size_t n) {
  toWriting();
  if (std::fwrite(data, 1, n, fp) != n) {
    throw Stop(" ERROR WRITING " + describe() + ": " + std::strerror(errno), kListing);
  }
}

std::size_t UnitFile::readBytes(void* data, std::size_t n) {
  toReading();
  std::size_t got = std::fread(data, 1, n, fp);
  // Reading exactly the bytes that remain leaves atEnd false; only a short count sets it.
  atEnd = got < n;
  return got;
}

int UnitFile::readByte() {
  toReading();
  // The unlocked call takes no stream lock, so no other thread may use this stream meanwhile.
  int c = getc_unlocked(fp);
  atEnd = c == EOF;
  return c;
}

long UnitFile::position() { return std::ftell(fp); }

void UnitFile::seek(long offset) {
  if (mode_ == Mode::Writing) std::fflush(fp);
  std::fseek(fp, offset, SEEK_SET);
  mode_ = Mode::Idle;
}

void UnitFile::writeDirect(int record, const void* data, std::size_t n) {
  // Record 3 of 80-byte records starts at byte 160.
  seek(static_cast<long>(record - 1) * recordLength);
  // Set by hand so that toWriting returns at once, with neither another seek nor a truncation.
  mode_ = Mode::Writing;
  writeBytes(data, n);
}

bool UnitFile::readDirect(int record, void* data, std::size_t n) {
  seek(static_cast<long>(record - 1) * recordLength);
  return readBytes(data, n) == n;
}

UnitTable::UnitTable() {
  console_.isConsole = true;
  console_.fp = stdout;
  console_.name = "console";
}

UnitTable::~UnitTable() {
  files_.clear();
  std::fflush(stdout);
}

UnitFile& UnitTable::open(int unit, const std::string& name, FileForm form, FileAccess access,
                          int recordLength, FileStatus status) {
  // Closing the old file first gets its buffered data out before the name is looked up, which
  // matters when the same file is reopened. If the open then fails, the unit stays empty.
  files_.erase(unit);
  bool exists = fileExists(name);
  if (!exists && status == FileStatus::Old) {
    throw Stop(" FILE " + name + " DOES NOT EXIST (UNIT " + std::to_string(unit) + ")", kListing);
  }
  // "r+b" keeps the contents of an existing file, while "w+b" would empty it.
  std::FILE* fp = std::fopen(name.c_str(), exists ? "r+b" : "w+b");
  if (!fp && exists) fp = std::fopen(name.c_str(), "rb");  // a read-only input file
  if (!fp) {
    throw Stop(" ERROR OPENING FILE " + name + " ON UNIT " + std::to_string(unit) + ": " +
               std::strerror(errno), kListing);
  }
  auto file = std::make_unique<UnitFile>();
  file->unit = unit;
  file->name = name;
  file->form = form;
  file->access = access;
  file->recordLength = recordLength;
  file->fp = fp;
  file->buffer_ = std::make_unique<char[]>(kBufferSize);
  // setvbuf has to come before the first transfer on the stream.
  std::setvbuf(fp, file->buffer_.get(), _IOFBF, kBufferSize);
  UnitFile& ref = *file;
  files_[unit] = std::move(file);
  return ref;
}

bool UnitTable::isOpen(int unit) const { return unit == 0 || files_.count(unit) != 0; }

UnitFile* UnitTable::find(int unit) {
  if (unit == 0) return &console_;
  auto it = files_.find(unit);
  return it == files_.end() ? nullptr : it->second.get();
}

UnitFile* UnitTable::findFile(const std::string& name, int firstUnit, int lastUnit) {
  // The map is ordered by unit, so the lowest matching unit in the range is returned.
  for (auto it = files_.lower_bound(firstUnit); it != files_.end() && it->first <= lastUnit; ++it) {
    if (sameFile(name, it->second->name)) return it->second.get();
  }
  return nullptr;
}

UnitFile& UnitTable::at(int unit) {
  UnitFile* f = find(unit);
  if (!f) throw Stop(" NO FILE IS OPEN ON UNIT " + std::to_string(unit), kListing);
  return *f;
}

void UnitTable::close(int unit) { files_.erase(unit); }

void UnitTable::closeRange(int first, int last) {
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->first >= first && it->first <= last) {
      it = files_.erase(it);
    } else {
      ++it;
    }
  }
}

void UnitTable::flushAll() {
  for (auto& [unit, file] : files_) file->flush();
  std::fflush(stdout);
}

bool fileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // Reached when either name cannot be looked up. The error-code overloads turn a failed
  // resolution into false instead of an exception.
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

void writeConsole(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace aq
