// Model record text: integer syntax, line splitting, field splitting and whole
// records, each as a table of cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/AllocationProbe.hpp"
#include "vector/VectorParticles.hpp"

namespace {

using namespace std::string_literals;

// One integer text, whether it parses, and the value it must give.
struct IntegerCase {
    std::string text;
    bool valid;
    std::int32_t value;
};

// Accepted: leading spaces, one sign, and decimal within int32, or hexadecimal after $, x, X, 0x
// or 0X. Hexadecimal takes up to eight significant digits read as 32-bit two's complement, so
// $FFFFFFFF is -1 and -$FFFFFFFF is 1. Nothing may follow the digits.
TEST(RecordIntegerTest, AcceptsExactlyTheRecordSyntax) {
    const IntegerCase cases[] = {
        {"0", true, 0},
        {"00012", true, 12},
        {"   42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"  -7", true, -7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"$10", true, 16},
        {"-x1F", true, -31},
        {"X1f", true, 31},
        {"0x0A", true, 10},
        {"0XfF", true, 255},
        {"$FFFFFFFF", true, -1},
        {"$7FFFFFFF", true, INT32_MAX},
        {"$80000000", true, INT32_MIN},
        {"-$1", true, -1},
        {"-$FFFFFFFF", true, 1},
        {"-$80000000", true, INT32_MIN},
        {"$000000000001", true, 1},  // leading zeros are not significant
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"5 ", false, 0},   // nothing after the digits
        {"\t5", false, 0},  // spaces are the only blanks skipped
        {"- 5", false, 0},
        {"+-5", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"x", false, 0},
        {"$100000000", false, 0},  // nine significant digits
        {"$G", false, 0},
        {"0x-1", false, 0},
        {"$-1", false, 0},
        {"1e3", false, 0},
        {"1.0", false, 0},
        {"00x1", false, 0},
        {"\0"s
         "1",
         false, 0},
    };
    for (const IntegerCase& c : cases) {
        // A sentinel a success must overwrite; after a failure the value is not checked.
        std::int32_t value = 12345;
        EXPECT_EQ(TryParseRecordInteger(c.text, value), c.valid) << '"' << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// ParseRecordInteger raises EConvertError quoting the text exactly as given, blanks included.
TEST(RecordIntegerTest, FailureNamesTheWholeText) {
    for (const std::string text : {"1 ", "  x", "", "12a"}) {
        try {
            ParseRecordInteger(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

// A text and the lines it must split into.
struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

// CR LF is one line end, and a lone CR or LF is one each, so LF CR makes two. A final end adds no
// empty line, and a NUL ends the text wherever it stands.
TEST(RecordLinesTest, SplitsAtEveryKindOfLineEnd) {
    const LinesCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR: two ends around an empty line
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\0b\nc"s, {"a"}},  // NUL ends the text
        {"a\r\0\nb"s, {"a"}},
        {"\0a"s, {}},
    };
    // Reused across cases, so each call must replace what the previous case left. The views point
    // into c.text.
    std::vector<std::string_view> lines;
    for (const LinesCase& c : cases) {
        SplitRecordLines(c.text, lines);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << testing::PrintToString(c.text);
    }
}

// The value is whatever follows the first five characters; five or fewer leave it empty.
TEST(RecordLinesTest, ValueSkipsFiveCharacterPrefix) {
    EXPECT_EQ(RecordLineValue("123457"), "7");
    EXPECT_EQ(RecordLineValue("pt:  1,2"), "1,2");
    EXPECT_EQ(RecordLineValue("12345"), "");
    EXPECT_EQ(RecordLineValue("12"), "");
    EXPECT_EQ(RecordLineValue(""), "");
}

// A text, a separator and the fields it must split into.
struct SplitCase {
    std::string text;
    std::string separator;
    std::vector<std::string> fields;
};

// Fields are counted by separators, so n separators give n + 1 fields, even on empty text.
TEST(SplitTextTest, EmptyFieldsCount) {
    const SplitCase cases[] = {
        {"", ",", {""}},
        {"1,2,3,4", ",", {"1", "2", "3", "4"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"a::b::", "::", {"a", "b", ""}},
        {"abc", "", {"abc"}},  // an empty separator splits nothing
    };
    // It starts with a stale entry and is reused, so SplitText must replace the list rather than
    // append to it.
    std::vector<std::string> list{"stale"};
    for (const SplitCase& c : cases) {
        TVectorParticleEngine::SplitText(list, c.text, c.separator);
        EXPECT_EQ(list, c.fields) << '"' << c.text << "\" at \"" << c.separator << '"';
    }
}

// ---- Whole records --------------------------------------------------------

struct RecordCase {
    const char* name;
    std::string text;
    // Either an error message, or (when empty) the expected points; `noLines` for no model.
    std::string error;
    std::vector<TVectorPoint> points;
    bool noLines = false;
};

// Joins the lines with a line end after each, CR LF unless told otherwise.
std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// A point whose tag is 0 unless given.
TVectorPoint P(double x, double y, double z, std::int32_t tag = 0) { return {x, y, z, tag}; }

// A record is a count line, then that many point lines, each read after a five-character prefix. A
// point line of other than four fields reads as (0, 0, 0, 0). Reading past the last line raises
// List index out of bounds with that line's index: cnt: 12 with ten point lines fails at 11. A
// negative count raises Range check error, and an empty text gives no model.
TEST(ModelRecordTest, ReadsOrRaisesAsTheFormatSays) {
    const RecordCase cases[] = {
        {"prefix skipped whatever it holds",
         Lines({"123457", "pt:  1,2,3,4", "pt:  5,6,7,8", "pt:  0,0,0,0", "pt:  0,0,0,0", "pt:  0,0,0,0",
                "pt:  0,0,0,0", "pt:  9,9,9,9"}),
         "",
         {P(1, 2, 3, 4), P(5, 6, 7, 8), P(0, 0, 0), P(0, 0, 0), P(0, 0, 0), P(0, 0, 0), P(9, 9, 9, 9)}},
        {"hexadecimal forms", Lines({"cnt: 1", "pt:  $10,-x1F,0x0A,$FFFFFFFF"}), "", {P(16, -31, 10, -1)}},
        {"blanks after commas", Lines({"cnt: 1", "pt:     -3,  4, +5,   6"}), "", {P(-3, 4, 5, 6)}},
        {"blank before a comma", Lines({"cnt: 1", "pt:  1 ,2,3,4"}), "'1 ' is not a valid integer value", {}},
        {"blank at line end", Lines({"cnt: 1", "pt:  1,2,3,4 "}), "'4 ' is not a valid integer value", {}},
        {"fewer point lines than counted",
         Lines({"cnt: 12", "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1",
                "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1", "p:   1,1,1,1"}),
         "List index out of bounds (11)",
         {}},
        {"a bad line before the missing ones fails first",
         Lines({"cnt: 5", "p:   1,1,1,1", "p:   1,z,1,1"}),
         "'z' is not a valid integer value",
         {}},
        {"enormous count",
         Lines({"cnt: 2000000000", "p:   1,1,1,1", "p:   1,1,1,1"}),
         "List index out of bounds (3)",
         {}},
        {"count 0", Lines({"cnt: 0"}), "", {}},
        {"count 0 without line end", "cnt: 0", "", {}},
        {"count only", "cnt: 1", "List index out of bounds (1)", {}},
        {"lines after the last point are not read",
         Lines({"cnt: 3", "p:   1,0,0,0", "p:   2,0,0,0", "p:   3,0,0,0", "p:   junk", "p:   more junk"}),
         "",
         {P(1, 0, 0), P(2, 0, 0), P(3, 0, 0)}},
        {"negative count", Lines({"cnt: -1", "p:   1,1,1,1"}), "Range check error", {}},
        {"count line too short", Lines({"cnt", "p:   1,1,1,1"}), "'' is not a valid integer value", {}},
        {"count not a number", Lines({"cnt: seven"}), "'seven' is not a valid integer value", {}},
        {"count with blank after", Lines({"cnt: 1 ", "p:   1,1,1,1"}), "'1 ' is not a valid integer value", {}},
        {"count beyond int32", Lines({"cnt: 2147483648"}), "'2147483648' is not a valid integer value", {}},
        {"three fields, trailing comma, five fields, empty value",
         Lines({"cnt: 5", "p:   1,2,3", "p:   1,2,3,4,", "p:   1,2,3,4,5", "p:", "p:   7,8,9,10"}),
         "",
         {P(0, 0, 0), P(0, 0, 0), P(0, 0, 0), P(0, 0, 0), P(7, 8, 9, 10)}},
        {"an empty field among four", Lines({"cnt: 1", "p:   1,,3,4"}), "'' is not a valid integer value", {}},
        {"lone CR line ends", Lines({"cnt: 2", "p:   1,0,0,0", "p:   2,0,0,0"}, "\r"), "", {P(1, 0, 0), P(2, 0, 0)}},
        {"lone LF, no final end", "cnt: 2\np:   1,0,0,0\np:   2,0,0,0", "", {P(1, 0, 0), P(2, 0, 0)}},
        {"LF CR makes an empty point line", "cnt: 2\n\rp:   2,0,0,0\r\n", "", {P(0, 0, 0), P(2, 0, 0)}},
        {"NUL ends the text", "cnt: 2\r\np:   1,0,0,0\r\n\0p:   2,0,0,0\r\n"s, "List index out of bounds (2)", {}},
        {"NUL inside a number",
         "cnt: 1\r\np:   1,0,0,1\0"
         "5\r\n"s,
         "",
         {P(1, 0, 0, 1)}},
        {"empty text", "", "", {}, true},
        {"NUL first", "\0cnt: 0"s, "", {}, true},
        {"binary garbage", "\x01\xff\x80garbage\xfe\r\n\x7f\x00"s, "'rbage\xfe' is not a valid integer value", {}},
        {"extreme values",
         Lines({"cnt: 1", "p:   -2147483648,2147483647,$80000000,$7FFFFFFF"}),
         "",
         {P(-2147483648.0, 2147483647.0, -2147483648.0, INT32_MAX)}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The parse either returns, with or without a model, or throws, and both paths are
            // checked.
            const std::optional<TVectorParticleObject> model = ParseModelRecord(c.text);
            // Reaching here means nothing was thrown, which only a case without an expected error
            // allows.
            EXPECT_TRUE(c.error.empty()) << "expected " << c.error;
            ASSERT_EQ(model.has_value(), !c.noLines);
            // A case with no model has nothing more to compare.
            if (!model) continue;
            // Both PointCount and the size of Points must match the case's point list.
            ASSERT_EQ(model->PointCount, static_cast<std::int32_t>(c.points.size()));
            ASSERT_EQ(model->Points.size(), c.points.size());
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                EXPECT_EQ(model->Points[i].X, c.points[i].X) << i;
                EXPECT_EQ(model->Points[i].Y, c.points[i].Y) << i;
                EXPECT_EQ(model->Points[i].Z, c.points[i].Z) << i;
                EXPECT_EQ(model->Points[i].Tag, c.points[i].Tag) << i;
            }
        } catch (const EModelRecordError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// The count line alone shows each kind: a non-number, a negative count, and a count past the lines
// present.
TEST(ModelRecordTest, ErrorKindsAreDistinct) {
    EXPECT_THROW(ParseModelRecord("cnt: x"), EConvertError);
    EXPECT_THROW(ParseModelRecord("cnt: -5"), ERangeError);
    EXPECT_THROW(ParseModelRecord("cnt: 5"), EListError);
}

TEST(ModelRecordTest, CountsTheRecordCannotHoldMakeNoRoom) {
    // Each count is refused at the first missing line, with the points of the
    // record's own lines read, before room is made for the points counted.
    ASSERT_TRUE(allocation_probe::Watches());
    for (const char* count : {"2147483647", "$7FFFFFFF", "100000000"}) {
        const std::string text = "cnt: "s + count + "\r\np:   1,2,3,4\r\n";
        // The largest single allocation made while the lambda runs. Under 64 KiB, no block was
        // sized by the count.
        const std::size_t largest = allocation_probe::LargestBlock(
            [&] { EXPECT_THROW(ParseModelRecord(text), EListError) << count; });
        EXPECT_LT(largest, std::size_t{1} << 16) << count;
    }
}

TEST(ModelRecordTest, LargeRecordsLoadWhole) {
    std::string text = "cnt: 99999\r\n";
    // Line i reads i, -1, $F, -i, so the last point, i = 99998, has X 99998, Z 15 and tag -99998.
    for (int i = 0; i < 99999; ++i) text += "pt:  " + std::to_string(i) + ",-1,$F," + std::to_string(-i) + "\r\n";
    const std::optional<TVectorParticleObject> model = ParseModelRecord(text);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->PointCount, 99999);
    EXPECT_EQ(model->Points[99998].X, 99998.0);
    EXPECT_EQ(model->Points[99998].Z, 15.0);
    EXPECT_EQ(model->Points[99998].Tag, -99998);
}

}  // namespace
