/*
 * Checks the binary record layer from both sides: the exact bytes writeRecord leaves in a file,
 * and what the readers return from, or refuse in, a file of known content. The write tests let
 * their UnitTable go out of scope before they compare, so that what was written has reached the
 * file. Most read tests go through inBothForms, which stores the same sample records once framed
 * and once escaped and runs one check on both. Records are read in file order, so every read
 * depends on where the one before it left the unit.
 */
#include "io/framing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/binary_file.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

using testing::append;
using testing::Bytes;
using testing::escapedForm;
using testing::fileBytes;
using testing::scratchPath;
using testing::writeFileBytes;

// Gives 3, 10, 17 and so on, modulo 256. The step 7 is odd, so the sequence repeats only after 256
// bytes, and data shifted by a few bytes no longer matches.
Bytes patterned(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// lengthFixed true gives the shortest header that holds the length; false gives a header of four
// bytes whatever the length.
void writeOne(UnitFile& file, const Bytes& data, bool lengthFixed) {
  const BinaryPart part{data.data(), data.size()};
  writeRecord(file, std::span<const BinaryPart>(&part, 1), lengthFixed);
}

// The buffer starts as 0xAA so that bytes the read leaves alone can be recognised in a failure.
Bytes readOne(UnitFile& file, std::size_t n) {
  Bytes got(n, 0xAA);
  const BinaryTarget target{got.data(), got.size()};
  readRecord(file, std::span<const BinaryTarget>(&target, 1));
  return got;
}

// A length field holds four times its count plus the number of extra bytes the field takes, 0 to
// 3. The header counts the data and is stored low byte first; the trailer counts data plus header
// and is stored low byte last. For 100 bytes the header is 100 * 4 + 1 = 0x0191, stored as 0x91
// 0x01, and the trailer is (100 + 2) * 4 + 1 = 0x0199, stored as 0x01 0x99.
TEST(RecordFraming, HeaderAndTrailerBytes) {
  struct Case {
    std::size_t length;
    bool lengthFixed;
    Bytes header;
    Bytes trailer;
  };
  // Many lengths sit next to a point where a field grows. With a four-byte header, 16376 gives
  // (16376 + 4) * 4 + 1 = 0xFFF1, still two bytes, while 16380 gives 16384 * 4 = 65536, which
  // needs three bytes and so ends in 2.
  const Case cases[] = {
      {0, true, {0x00}, {0x04}},
      {8, true, {0x20}, {0x24}},
      {16, true, {0x40}, {0x44}},
      {36, true, {0x90}, {0x94}},
      {44, true, {0xB0}, {0xB4}},
      {62, true, {0xF8}, {0xFC}},        // 62 + 1 header byte is 63, still one byte
      {63, true, {0xFC}, {0x01, 0x01}},  // 63 + 1 = 64 needs two trailer bytes
      {100, true, {0x91, 0x01}, {0x01, 0x99}},
      {24, false, {0x63, 0x00, 0x00, 0x00}, {0x70}},
      {400, false, {0x43, 0x06, 0x00, 0x00}, {0x06, 0x51}},
      {16376, false, {0xE3, 0xFF, 0x00, 0x00}, {0xFF, 0xF1}},
      {16380, false, {0xF3, 0xFF, 0x00, 0x00}, {0x01, 0x00, 0x02}},
      {4194303, true, {0xFE, 0xFF, 0xFF}, {0x01, 0x00, 0x00, 0x0B}},
      {4194304, true, {0x03, 0x00, 0x00, 0x01}, {0x01, 0x00, 0x00, 0x13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " bytes, fixed " << c.lengthFixed);
    const std::string name = scratchPath("framing_lengths.bin");
    const Bytes data = patterned(c.length);
    {
      UnitTable units;
      writeOne(units.open(30, name, FileForm::Unformatted), data, c.lengthFixed);
    }
    Bytes expected{0xFD};
    append(expected, c.header);
    append(expected, data);
    append(expected, c.trailer);
    EXPECT_EQ(fileBytes(name), expected);
  }
}

TEST(RecordFraming, OnlyTheFirstRecordOfAFileIsPrecededByTheMark) {
  const std::string name = scratchPath("framing_two.bin");
  {
    UnitTable units;
    UnitFile& f = units.open(30, name, FileForm::Unformatted);
    writeOne(f, {1, 2}, true);
    writeOne(f, {3}, true);
  }
  // The second header follows the first trailer directly. It is 1 * 4 = 0x04, and its trailer is
  // (1 data byte + 1 header byte) * 4 = 0x08.
  EXPECT_EQ(fileBytes(name), (Bytes{0xFD, 0x08, 1, 2, 0x0C, 0x04, 3, 0x08}));
}

TEST(RecordFraming, AnOlderFileOnTheUnitIsReplacedInTheFramedForm) {
  const std::string name = scratchPath("framing_replace.bin");
  // Eleven bytes in the escaped form. Only four are expected afterwards, so the first write has to
  // drop the old content whole, not just overwrite its start.
  writeFileBytes(name, {0xFC, 1, 2, 3, 0xFE, 4, 5, 6, 7, 8, 0xFE});
  {
    UnitTable units;
    writeOne(units.open(30, name, FileForm::Unformatted), {9}, true);
  }
  EXPECT_EQ(fileBytes(name), (Bytes{0xFD, 0x04, 9, 0x08}));
}

TEST(RecordFraming, RewoundUnitStartsAFreshFile) {
  const std::string name = scratchPath("framing_rewind.bin");
  {
    UnitTable units;
    UnitFile& f = units.open(30, name, FileForm::Unformatted);
    writeOne(f, patterned(20), true);
    // The next write starts from nothing, mark included; no byte of the 20-byte record may remain
    // behind the shorter one.
    f.rewind();
    writeOne(f, {5}, true);
  }
  EXPECT_EQ(fileBytes(name), (Bytes{0xFD, 0x04, 5, 0x08}));
}

// The same logical records stored in the framed form (by the writer) or in the escaped form
// (built here byte by byte).
const std::vector<Bytes>& sampleRecords() {
  // The first record is full of bytes that also have a meaning in the file, and they must come
  // back as data. The empty record must not be taken for the end of the file. Tests pick records
  // by position, so the order matters.
  static const std::vector<Bytes> records = {
      {0xFC, 0xFE, 0xFD, 0x00, 0xFE, 0xFC, 0xFC, 0x41},
      {},
      patterned(16380),
      {0x11, 0x22, 0x33},
  };
  return records;
}

void writeFramed(const std::string& name) {
  UnitTable units;
  UnitFile& f = units.open(30, name, FileForm::Unformatted);
  for (std::size_t i = 0; i < sampleRecords().size(); ++i) {
    // Records 0 and 2 get the shortest header, 1 and 3 the four-byte one, so one file holds both
    // kinds.
    writeOne(f, sampleRecords()[i], i % 2 == 0);
  }
}

void writeEscaped(const std::string& name) { writeFileBytes(name, escapedForm(sampleRecords())); }

// Runs the check on the sample records stored in each form in turn.
void inBothForms(const std::function<void(UnitFile&)>& check) {
  using Build = void (*)(const std::string&);
  const std::pair<const char*, Build> forms[] = {{"framed", writeFramed},
                                                 {"escaped", writeEscaped}};
  for (const auto& [form, build] : forms) {
    SCOPED_TRACE(form);
    const std::string name = scratchPath("framing_forms.bin");
    build(name);
    // Opened after build has returned and its own UnitTable is gone, so the reader finds the
    // complete file.
    UnitTable units;
    check(units.open(31, name, FileForm::Unformatted));
  }
}

TEST(RecordReading, ReadsBackEveryRecordInBothForms) {
  inBothForms([](UnitFile& f) {
    for (const Bytes& record : sampleRecords()) EXPECT_EQ(readOne(f, record.size()), record);
    Bytes none;
    const BinaryTarget target{none.data(), 0};
    // At a clean end of file this returns false, where readRecord would stop the run.
    EXPECT_FALSE(readRecordIfAny(f, std::span<const BinaryTarget>(&target, 1)));
  });
}

TEST(RecordReading, WholeRecordsOfAnyLengthInBothForms) {
  inBothForms([](UnitFile& f) {
    // Starts with old content, which each record has to replace completely, the empty one too.
    std::vector<unsigned char> data{1, 2, 3};
    for (const Bytes& record : sampleRecords()) {
      ASSERT_TRUE(readWholeRecord(f, data));
      EXPECT_EQ(Bytes(data.begin(), data.end()), record);
    }
    EXPECT_FALSE(readWholeRecord(f, data));
  });
}

TEST(RecordReading, ReadIntoSeveralTargetsSplitsTheData) {
  inBothForms([](UnitFile& f) {
    std::uint8_t head[3];
    std::uint8_t tail[5];
    const BinaryTarget targets[] = {{head, 3}, {tail, 5}};
    readRecord(f, targets);
    const Bytes& first = sampleRecords()[0];
    EXPECT_EQ(Bytes(head, head + 3), Bytes(first.begin(), first.begin() + 3));
    EXPECT_EQ(Bytes(tail, tail + 5), Bytes(first.begin() + 3, first.end()));
  });
}

TEST(RecordReading, ShortReadsSkipTheRestOfTheirRecord) {
  inBothForms([](UnitFile& f) {
    // The reads ask for 2 of 8 bytes, 0 of 0, 4 of 16380 and 3 of 3. Each later one is right only
    // if the rest of the record before it was skipped.
    EXPECT_EQ(readOne(f, 2), (Bytes{0xFC, 0xFE}));
    EXPECT_EQ(readOne(f, 0), Bytes{});
    EXPECT_EQ(readOne(f, 4), Bytes(sampleRecords()[2].begin(), sampleRecords()[2].begin() + 4));
    EXPECT_EQ(readOne(f, 3), sampleRecords()[3]);
  });
}

TEST(RecordReading, ARecordWrittenAfterReadingStartsNoNewFile) {
  const std::string name = scratchPath("framing_append.bin");
  writeFramed(name);
  UnitTable units;
  UnitFile& f = units.open(31, name, FileForm::Unformatted);
  for (const Bytes& record : sampleRecords()) readOne(f, record.size());
  // The unit stands behind the last record here, so this write appends and adds no second mark. A
  // write on a newly opened or rewound unit replaces the file instead.
  writeOne(f, {7, 7}, true);
  f.rewind();
  for (const Bytes& record : sampleRecords()) EXPECT_EQ(readOne(f, record.size()), record);
  EXPECT_EQ(readOne(f, 2), (Bytes{7, 7}));
}

TEST(RecordReading, FaultsStopTheRunNamingTheUnitAndFile) {
  struct Case {
    const char* what;
    Bytes file;
    std::size_t asked;
    const char* message;
  };
  Bytes escapedLong = escapedForm({{1, 2, 0xFC, 4}});
  // Positions in the messages count from 0, so the record right after the mark is at byte 1. The
  // header 0x20 announces 8 bytes where 3 follow. The trailer 0x10 stands for 4 bytes, but 2 data
  // bytes and 1 header byte make 3, or 0x0C.
  const Case cases[] = {
      {"unknown first byte", {'A', 0x04, 9, 0x08}, 1, "FIRST BYTE IS 0x41, NOT 0xFD OR 0xFC"},
      {"empty file", {}, 1, "THE BINARY FILE IS EMPTY"},
      {"framed read longer than the record", {0xFD, 0x08, 1, 2, 0x0C}, 3,
       "THE RECORD AT BYTE 1 HOLDS 2 BYTES, BUT 3 WERE ASKED FOR"},
      {"escaped read longer than the record", escapedLong, 5,
       "THE RECORD AT BYTE 1 HOLDS 4 BYTES, BUT 5 WERE ASKED FOR"},
      {"no record left", {0xFD}, 1, "END OF FILE AT BYTE 1 WHERE A RECORD WAS EXPECTED"},
      {"framed record cut short", {0xFD, 0x20, 1, 2, 3}, 8, "END OF FILE INSIDE THE RECORD"},
      {"framed trailer missing", {0xFD, 0x08, 1, 2}, 2, "END OF FILE INSIDE THE RECORD"},
      {"trailer disagrees", {0xFD, 0x08, 1, 2, 0x10}, 2, "DAMAGED RECORD AT BYTE 1"},
      {"escape before a plain byte", {0xFC, 1, 0xFC, 0x41, 0xFE}, 2,
       "ESCAPE BYTE 0xFC FOLLOWED BY 0x41"},
      {"escaped record without its end", {0xFC, 1, 2, 3}, 2, "END OF FILE INSIDE THE RECORD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = scratchPath("framing_fault.bin");
    writeFileBytes(name, c.file);
    UnitTable units;
    UnitFile& f = units.open(33, name, FileForm::Unformatted);
    try {
      readOne(f, c.asked);
      ADD_FAILURE() << "no Stop";
    } catch (const Stop& stop) {
      // The Stop carries the listing as its unit; the unit that failed is named in the message
      // text.
      EXPECT_EQ(stop.unit, kListing);
      EXPECT_NE(stop.message.find("ON " + f.describe() + ": "), std::string::npos) << stop.message;
      EXPECT_NE(stop.message.find(c.message), std::string::npos) << stop.message;
    }
  }
}

}  // namespace
}  // namespace aq
