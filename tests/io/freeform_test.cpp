/*
 * Checks how free-format records become values: separators, repeat counts, nulls, quoted text, the
 * slash that ends a record, and the messages for bad input. FreeInput writes a text to a scratch
 * file and opens it on unit 11, and a test then reads into targets that already hold a value,
 * because a null leaves its target as it was. Some tests read on afterwards, since a record uses
 * up the whole of its last line and the next read has to begin on the line below.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/scratch_files.h"
#include "io/freeform.h"
#include "io/stop.h"
#include "io/units.h"

namespace aq {
namespace {

// No input in the table of reals may contain -1, or a value read could not be told from a target
// left alone.
constexpr float kUnset = -1.0f;

// An input file on unit 11 holding the given text.
struct FreeInput {
  // The text must be on disk before the unit is opened. file points into units, so it is good only
  // while this object lives.
  explicit FreeInput(const std::string& text) : name(::testing::TempDir() + "freeform_in.dat") {
    testing::writeFile(name, text);
    file = &units.open(11, name);
  }
  std::string nextLine() {
    std::string line;
    return file->readLine(line) ? line : "<end of file>";
  }
  std::string name;
  UnitTable units;
  UnitFile* file;
};

TEST(FreeForm, ReadsRealsWithSeparatorsRepeatsNullsAndSlash) {
  // Blanks, tabs and line ends next to a comma belong to that comma. In "1\n,3" they make one
  // separator, giving 1 and 3; "1,\n,3" has two commas, so a null lies between them. A bare 2* is
  // two nulls. Repeats left over once the targets are full are dropped, as in 3*1.5 read into two
  // targets.
  struct Case {
    std::string text;
    std::vector<float> want;  // kUnset: the target keeps its value
    std::string after;        // the line the next read starts on
  } cases[] = {
      {"3*2.5/ 9 9\nnext", {2.5f, 2.5f, 2.5f, kUnset, kUnset}, "next"},
      {"1,2,3\nnext", {1, 2, 3}, "next"},
      {"1,,3", {1, kUnset, 3}, "<end of file>"},
      {" ,2", {kUnset, 2}, "<end of file>"},
      {"1 , , 3", {1, kUnset, 3}, "<end of file>"},
      {"1,\n,3", {1, kUnset, 3}, "<end of file>"},
      {"1\n,3", {1, 3}, "<end of file>"},
      {"1\t2\t\t3 \t, 4", {1, 2, 3, 4}, "<end of file>"},
      {"1.5D2 -2e-1 +3 .5 7. 1d0", {150, -0.2f, 3, 0.5f, 7, 1}, "<end of file>"},
      {"1 2\n\n3 4 5 6\nnext", {1, 2, 3, 4}, "next"},
      {"2* 7", {kUnset, kUnset, 7}, "<end of file>"},
      {"2*,7", {kUnset, kUnset, 7}, "<end of file>"},
      {"3*1.5 8\nnext", {1.5f, 1.5f}, "next"},
      {"1 2*4\n2*9\nnext", {1, 4, 4, 9, 9}, "next"},
      {"4*/", {kUnset, kUnset, kUnset, kUnset, kUnset}, "<end of file>"},
      {"/ 1 2\nnext", {kUnset, kUnset}, "next"},
      {"1 2 /3", {1, 2, kUnset}, "<end of file>"},
      {"1 2/\n3\n", {1, 2, kUnset}, "3"},
  };
  for (const Case& c : cases) {
    FreeInput in(c.text);
    // The length of want sets how many values are asked for. With four wanted, "1 2\n\n3 4 5 6"
    // passes over the blank line and drops 5 and 6.
    std::vector<float> got(c.want.size(), kUnset);
    readFreeRecord(*in.file, std::span<float>(got));
    EXPECT_EQ(got, c.want) << c.text;
    EXPECT_EQ(in.nextLine(), c.after) << c.text;
  }
}

TEST(FreeForm, FillsMixedTargetsInOrder) {
  // 3*0.5 fills the span, which counts as three targets. The slash ends an unquoted text as well
  // as the record: plain is stored, text is dropped, and fifth gets no value.
  FreeInput in("7 3*0.5 'my file'\n 0.1 \"a, b\" 'it''s' plain/text\n-12 /");
  int count = 0;
  std::vector<float> rates(3);
  std::string name, second, third, fourth = "kept";
  double precise = 0;
  std::string fifth = "kept too";
  readFreeRecord(*in.file, count, std::span<float>(rates), name, precise, second, third, fourth,
                 fifth);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(rates, (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(name, "my file");
  EXPECT_EQ(precise, 0.1);  // read in double precision, not through a single real
  EXPECT_EQ(second, "a, b");
  EXPECT_EQ(third, "it's");
  EXPECT_EQ(fourth, "plain");
  EXPECT_EQ(fifth, "kept too");
  // the next record starts on a new line
  std::vector<std::int32_t> layers(2, 5);
  readFreeRecord(*in.file, std::span<std::int32_t>(layers));
  EXPECT_EQ(layers, (std::vector<std::int32_t>{-12, 5}));
}

TEST(FreeForm, ReadsTextValues) {
  const std::string kept = "kept";
  // Blanks, commas and slashes within quotes are data, and a doubled quote stands for one. A quote
  // left open ends with its line. Unquoted numbers and signs are stored as the characters they
  // are.
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"2*'a b' c", {"a b", "a b", "c"}},
      {"'x' , , 'y'", {"x", kept, "y"}},
      {"\"say \"\"hi\"\"\" 'it''s' y", {"say \"hi\"", "it's", "y"}},
      {"'unclosed, text\nz\tw", {"unclosed, text", "z", "w"}},
      {"a/b c", {"a", kept, kept}},
      {"'a/b' 12 -", {"a/b", "12", "-"}},
  };
  for (const Case& c : cases) {
    FreeInput in(c.text);
    std::vector<std::string> got(3, kept);
    readFreeRecord(*in.file, got[0], got[1], got[2]);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(FreeForm, ContinuesFromALineAlreadyRead) {
  FreeInput in("WELLS 4 40\n 2\nnext");
  std::string first;
  ASSERT_TRUE(in.file->readLine(first));
  int a = 0, b = 0, c = 0;
  // The view passes on " 4 40", which fills a and b; c then comes from the next line of the file.
  // first has to stay alive during the call, as the view points into it.
  readFreeRecordFromLine(std::string_view(first).substr(5), *in.file, a, b, c);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 40);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(in.nextLine(), "next");
}

TEST(FreeForm, BadValuesAndEndOfFileStopTheRun) {
  // Picks the type of the targets, since 1.5 is a fault for an integer only.
  enum Target { Ints, Reals };
  struct Case {
    std::string text;
    Target target;
    std::size_t count;
    std::string problem;  // the message after "FROM UNIT 11 (name)"
  } cases[] = {
      {"1.5", Ints, 1, ", LINE 1: \"1.5\" IS NOT AN INTEGER"},
      {"4 x", Ints, 2, ", LINE 1: \"x\" IS NOT AN INTEGER"},
      {"1\n2\n 3e0", Ints, 3, ", LINE 3: \"3e0\" IS NOT AN INTEGER"},
      {"2*1.5", Ints, 2, ", LINE 1: \"1.5\" IS NOT AN INTEGER"},
      {"3000000000", Ints, 1, ", LINE 1: \"3000000000\" IS OUT OF RANGE FOR AN INTEGER"},
      {"1.5E", Reals, 1, ", LINE 1: \"1.5E\" IS NOT A REAL NUMBER"},
      {"abc", Reals, 1, ", LINE 1: \"abc\" IS NOT A REAL NUMBER"},
      {"nan", Reals, 1, ", LINE 1: \"nan\" IS NOT A REAL NUMBER"},
      {"'1.0'", Reals, 1, ", LINE 1: \"1.0\" IS NOT A REAL NUMBER"},
      {"1E39", Reals, 1, ", LINE 1: \"1E39\" IS OUT OF RANGE FOR A REAL NUMBER"},
      {"1 0*5", Reals, 3, ", LINE 1: \"0*5\" DOES NOT HAVE A POSITIVE REPEAT COUNT"},
      {"1 2\n", Reals, 5, ": END OF FILE AFTER LINE 1 WITH 2 OF 5 VALUES READ"},
      {"1,,\n\n", Reals, 4, ": END OF FILE AFTER LINE 2 WITH 2 OF 4 VALUES READ"},
      {"", Ints, 1, ": END OF FILE AFTER LINE 0 WITH 0 OF 1 VALUES READ"},
  };
  for (const Case& c : cases) {
    FreeInput in(c.text);
    std::vector<std::int32_t> ints(c.count);
    std::vector<float> reals(c.count);
    try {
      if (c.target == Ints) {
        readFreeRecord(*in.file, std::span<std::int32_t>(ints));
      } else {
        readFreeRecord(*in.file, std::span<float>(reals));
      }
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Stop& stop) {
      // The whole message is compared, so a change to its wording or to how the file is named
      // fails here.
      EXPECT_EQ(stop.message,
                " ERROR READING FREE-FORMAT RECORD FROM UNIT 11 (" + in.name + ")" + c.problem);
      EXPECT_EQ(stop.unit, kListing);
    }
  }
}

}  // namespace
}  // namespace aq
