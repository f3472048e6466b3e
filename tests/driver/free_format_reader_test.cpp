#include "free_format_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.hpp"

namespace {

constexpr double kUnchanged = -7.0;  // every item holds this before a read

// One read with items of the given kinds ('I' integer, 'R' real) from a file holding `text`,
// then a second read of one real to show where the next read begins.
struct ReadOutcome {
    std::vector<double> values;
    double next = kUnchanged;
};

ReadOutcome read_twice(const std::string& text, const std::string& kinds) {
    InputUnit input;
    input.file = temporary_file(text);
    input.unit = 1;
    input.name = "TERLOMA.in";
    std::vector<int> integers(kinds.size(), static_cast<int>(kUnchanged));
    std::vector<float> reals(kinds.size(), static_cast<float>(kUnchanged));
    std::vector<ReadItem> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::string name = std::to_string(i + 1);
        name.insert(name.begin(), 'X');
        items.push_back(kinds[i] == 'I' ? integer_item(integers[i], name)
                                        : real_item(reals[i], name));
    }
    free_format_read(input, items);
    ReadOutcome outcome;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        outcome.values.push_back(kinds[i] == 'I' ? integers[i] : reals[i]);
    }
    float next = static_cast<float>(kUnchanged);
    free_format_read(input, {real_item(next, "NEXT")});
    outcome.next = next;
    std::fclose(input.file);
    return outcome;
}

void read_once(const std::string& text, const std::string& kinds) {
    InputUnit input;
    input.file = temporary_file(text);
    input.unit = 1;
    input.name = "TERLOMA.in";
    int integer = 0;
    std::vector<float> reals(kinds.size());
    std::vector<ReadItem> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        items.push_back(kinds[i] == 'I' ? integer_item(integer, "N") : real_item(reals[i], "X"));
    }
    free_format_read(input, items);
}

}  // namespace

// Expected values read off the text by hand; "next" is the first value of the line after the
// last one the read used.
TEST(FreeFormatReader, RulesOfTheReadingConvention) {
    const double u = kUnchanged;
    const struct {
        const char* rule;
        const char* text;
        const char* kinds;
        std::vector<double> expected;
        double next;
    } cases[] = {
        {"values spread over lines", "1\n2 3\n9\n", "RRR", {1, 2, 3}, 9},
        {"rest of the last line skipped", "1 2 3 4 comment\n9\n", "RRR", {1, 2, 3}, 9},
        {"commas, blanks and tabs", "1,2\t3 , 4\n9\n", "RRRR", {1, 2, 3, 4}, 9},
        {"blank lines are separators", "1\n\n  \n2\n9\n", "RR", {1, 2}, 9},
        {"comma at a line end", "1,\n2\n9\n", "RR", {1, 2}, 9},
        {"slash ends the read", "1 2 / 5\n9\n", "RRRR", {1, 2, u, u}, 9},
        {"slash right after a value", "1/5\n9\n", "RR", {1, u}, 9},
        {"empty value between commas", "1,,3\n9\n", "RRR", {1, u, 3}, 9},
        {"comma first in the read", ",2,3\n9\n", "RRR", {u, 2, 3}, 9},
        {"comma, line end, comma", "1,\n,3\n9\n", "RRR", {1, u, 3}, 9},
        {"r*v repeats", "3*0.35 0.4\n9\n", "RRRR", {0.35f, 0.35f, 0.35f, 0.4f}, 9},
        {"r* leaves r items", "2* 5\n9\n", "RRR", {u, u, 5}, 9},
        {"repeat beyond the items", "5*1 8\n9\n", "RR", {1, 1}, 9},
        {"real forms", "3000 3000.0 3.0E3 .35 -2.5e-1 1D2 +4. 7e+1\n9\n", "RRRRRRRR",
         {3000, 3000, 3000, 0.35f, -0.25, 100, 4, 70}, 9},
        {"underflow reads as zero", "1e-60\n9\n", "R", {0}, 9},
        {"integers with sign", "-12 +7 0 -2147483648 2147483647\n9\n", "IIIII",
         {-12, 7, 0, -2147483648.0, 2147483647.0}, 9},
        {"integer and reals mixed", "4 2.5\n9\n", "IR", {4, 2.5}, 9},
        {"read with no items uses a line", "junk text\n9\n", "", {}, 9},
        {"CRLF line ends", "1,2\r\n3\r\n", "RR", {1, 2}, 3},
        {"CRLF and a blank line", "1 2\r\n\r\n3\r\n9\r\n", "RRR", {1, 2, 3}, 9},
        {"last line without line end", "1 2\n9", "RR", {1, 2}, 9},
    };
    for (const auto& c : cases) {
        const ReadOutcome outcome = read_twice(c.text, c.kinds);
        ASSERT_EQ(outcome.values.size(), c.expected.size()) << c.rule;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(static_cast<float>(outcome.values[i]), static_cast<float>(c.expected[i]))
                << c.rule << ", item " << i + 1;
        }
        EXPECT_EQ(outcome.next, c.next) << c.rule;
    }
}

TEST(FreeFormatReader, MegabyteLineReadsItsValues) {
    std::string text = "1 2";
    text.append(1 << 20, ' ');
    text += "3 trailing\n9\n";
    const ReadOutcome outcome = read_twice(text, "RRR");
    EXPECT_EQ(outcome.values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(outcome.next, 9);

    std::string junk(1 << 20, 'x');
    EXPECT_EXIT(read_once(junk + "\n", "R"), testing::ExitedWithCode(2),
                "input conversion error: \"x{40}\\.\\.\\.\" is not a finite real number");
}

// Every unreadable value stops with an input/output error naming the item, the unit and file.
TEST(FreeFormatReader, UnreadableValuesStop) {
    const struct {
        const char* text;
        const char* kinds;
        const char* message;
    } cases[] = {
        {"2.0\n", "I", "\"2.0\" is not an integer \\(item N\\), unit 1, file \"TERLOMA.in\""},
        {"2e0\n", "I", "\"2e0\" is not an integer"},
        {"2147483648\n", "I", "\"2147483648\" is not an integer"},
        {"-2147483649\n", "I", "\"-2147483649\" is not an integer"},
        {"abc\n", "R", "\"abc\" is not a finite real number \\(item X\\)"},
        {"'3000'\n", "R", "\"'3000'\" is not a finite real number"},
        {"\"3000\"\n", "R", "\"\"3000\"\" is not a finite real number"},
        {"NaN\n", "R", "\"NaN\" is not a finite real number"},
        {"Inf\n", "R", "\"Inf\" is not a finite real number"},
        {"1e39\n", "R", "\"1e39\" is not a finite real number"},
        {"-3.5E38\n", "R", "\"-3.5E38\" is not a finite real number"},
        {".\n", "R", "\"\\.\" is not a finite real number"},
        {"+\n", "R", "\"\\+\" is not a finite real number"},
        {"1e\n", "R", "\"1e\" is not a finite real number"},
        {"1.2.3\n", "R", "\"1\\.2\\.3\" is not a finite real number"},
        {"3000abc\n", "R", "\"3000abc\" is not a finite real number"},
        {"0*5\n", "R", "\"0\\*5\" has no valid repeat count"},
        {"*5\n", "R", "\"\\*5\" has no valid repeat count"},
        {"2*x\n", "R", "\"x\" is not a finite real number"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(read_once(c.text, c.kinds), testing::ExitedWithCode(2),
                    std::string("^terlfile: input conversion error: ") + ".*" + c.message)
            << c.text;
    }
}

TEST(FreeFormatReader, EndOfFileStops) {
    const struct {
        const char* text;
        const char* kinds;
    } cases[] = {
        {"", "R"},           // empty file
        {"", ""},            // a read with no items still needs a line
        {"1 2\n", "RRR"},    // values run out
        {"1,\n", "RR"},      // a comma does not end the read
        {"\n\n\n", "I"},     // only blank lines
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(read_once(c.text, c.kinds), testing::ExitedWithCode(2),
                    "^terlfile: end of file while reading, unit 1, file \"TERLOMA.in\"\n$")
            << "\"" << c.text << "\" read as " << c.kinds;
    }
}
