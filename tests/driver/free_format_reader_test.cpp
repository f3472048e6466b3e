/*
 * Runs free_format_read on texts put into temporary files and checks what it stores, where it
 * leaves the file and what it reports. read_twice makes two reads on one open InputUnit, so the
 * second shows where the first one stopped. read_once makes a single read inside stop_of and hands
 * back both the result and the stop; stop_reading and completed_read each pass one of these on to
 * the tests of messages, places and warnings. The items of a read are given as a string of kinds,
 * one letter per item. The last two tests call decimal_comma_in and place_text directly, without a
 * file.
 */
#include "free_format_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stop_of.hpp"
#include "support/test_files.hpp"

using namespace terl::classic;

namespace {

using terl_test::temporary_file;

// -7 is exact as an int and as a float, and no table below expects it as a value read, so an item
// still holding it was left alone.
constexpr double kUnchanged = -7.0;  // every item holds this before a read

// One read with items of the given kinds ('I' integer, 'R' real) from a file holding `text`,
// then a second read of one real to show where the next read begins.
struct ReadOutcome {
    // A double holds any 32-bit integer and any float exactly, so one vector serves both kinds.
    std::vector<double> values;
    double next = kUnchanged;
};

// Nothing here catches a stop, so the text must hold enough for both reads: the values asked for
// and one more real on a later line.
ReadOutcome read_twice(const std::string& text, const std::string& kinds) {
    InputUnit input;
    input.file = temporary_file(text);
    input.unit = 1;
    input.name = "TERLOMA.in";
    // Both vectors have a place for each item, whatever its kind, so one index serves both. They
    // must be sized before the items are made and not resized after, since the reads store into
    // these elements.
    std::vector<int> integers(kinds.size(), static_cast<int>(kUnchanged));
    std::vector<float> reals(kinds.size(), static_cast<float>(kUnchanged));
    std::vector<ReadItem> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The first item is named X1, the second X2, and so on.
        std::string name = std::to_string(i + 1);
        name.insert(name.begin(), 'X');
        items.push_back(kinds[i] == 'I' ? integer_item(integers[i], name)
                                        : real_item(reals[i], name));
    }
    free_format_read(input, "the values", items);
    ReadOutcome outcome;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Takes the value from the vector that the item was bound to above; the element of the
        // other vector at this index was never offered to the read.
        outcome.values.push_back(kinds[i] == 'I' ? integers[i] : reals[i]);
    }
    float next = static_cast<float>(kUnchanged);
    // Same unit and same open file, with no rewind: after three reals from "1 2 3 4 comment" this
    // gives the 9 of the next line, and would give 4 if the rest of the line were not skipped.
    free_format_read(input, "the next value", {real_item(next, "NEXT")});
    outcome.next = next;
    std::fclose(input.file);
    return outcome;
}

// One read of items of the given kinds named "N" (integer) and "X" (real) from a file holding
// `text`. Out: what the read found; the stop it ended with (status 0 when it completed).
void read_once(const std::string& text, const std::string& kinds, ReadResult& result,
               ErrorStopped& stop) {
    InputUnit input;
    input.file = temporary_file(text);
    input.unit = 1;
    input.name = "TERLOMA.in";
    // All integer items share this one variable, because the callers look at places, warnings and
    // messages and not at the values.
    int integer = 0;
    std::vector<float> reals(kinds.size());
    std::vector<ReadItem> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The names carry no number, so a message ends its item part with (X) or (N) whichever
        // item failed.
        items.push_back(kinds[i] == 'I' ? integer_item(integer, "N") : real_item(reals[i], "X"));
    }
    // When the read stops, the assignment does not take place and the result stays as the caller
    // made it. Control comes back here either way, so the file is closed below in both cases.
    stop = terl_test::stop_of([&] { result = free_format_read(input, "the values", items); });
    std::fclose(input.file);
}

// A read that completes leaves the message empty, so a text that was wrongly accepted fails the
// caller's comparison of messages.
ErrorStopped stop_reading(const std::string& text, const std::string& kinds) {
    ReadResult result;
    ErrorStopped stop{};
    read_once(text, kinds, result, stop);
    return stop;
}

ReadResult completed_read(const std::string& text, const std::string& kinds) {
    ReadResult result;
    ErrorStopped stop{};
    read_once(text, kinds, result, stop);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value: an
    // unexpected stop is recorded as a failure and the caller goes on with an empty result.
    EXPECT_EQ(stop.message, "") << text;
    return result;
}

// The tail of the expected messages, after the line number. It must agree with the unit and the
// name that read_once sets.
const std::string kPlace = ", unit 1, file \"TERLOMA.in\"";

}  // namespace

// Expected values read off the text by hand; "next" is the first value of the line after the
// last one the read used.
TEST(FreeFormatReader, RulesOfTheReadingConvention) {
    // Short form for the table: u marks an item that the read must leave unchanged.
    const double u = kUnchanged;
    // Some rows traced: in "5*1 8" with two items both get 1, and the spare repeats and the 8 are
    // dropped with the line. In "1,\n,3" the first comma closes the 1 and the line end adds
    // nothing, so the second comma makes item 2 empty. In "2* 5" two items are passed over and the
    // 5 goes to the third.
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
        // Stops the test on a difference in size, as the loop below indexes both vectors together.
        ASSERT_EQ(outcome.values.size(), c.expected.size()) << c.rule;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Compared without a tolerance: "0.35" must become the very float that the compiler
            // makes of 0.35f.
            EXPECT_EQ(static_cast<float>(outcome.values[i]), static_cast<float>(c.expected[i]))
                << c.rule << ", item " << i + 1;
        }
        EXPECT_EQ(outcome.next, c.next) << c.rule;
    }
}

TEST(FreeFormatReader, MegabyteLineReadsItsValues) {
    std::string text = "1 2";
    // 1 << 20 is 1048576 blanks between the 2 and the 3, so a reader that cut lines at a smaller
    // fixed length would miss the third value.
    text.append(1 << 20, ' ');
    text += "3 trailing\n9\n";
    const ReadOutcome outcome = read_twice(text, "RRR");
    EXPECT_EQ(outcome.values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(outcome.next, 9);

    // An unreadable word of the same length is quoted by its first 40 characters and "...", which
    // keeps the message short.
    std::string junk(1 << 20, 'x');
    const ErrorStopped stop = stop_reading(junk + "\n", "R");
    EXPECT_EQ(stop.status, StopStatus::InputOutput);
    EXPECT_EQ(stop.message, "input conversion error: \"" + std::string(40, 'x') +
                                "...\" is not a finite real number (X), line 1" + kPlace);
}

// Every unreadable value stops with an input/output error naming the item, the line of the
// value, the unit and the file.
TEST(FreeFormatReader, UnreadableValuesStop) {
    const struct {
        const char* text;
        const char* kinds;
        std::string message;  // without the unit and the file
    } cases[] = {
        {"2.0\n", "I", "\"2.0\" is not an integer (N), line 1"},
        {"2e0\n", "I", "\"2e0\" is not an integer (N), line 1"},
        {"2147483648\n", "I", "\"2147483648\" is not an integer (N), line 1"},
        {"-2147483649\n", "I", "\"-2147483649\" is not an integer (N), line 1"},
        {"abc\n", "R", "\"abc\" is not a finite real number (X), line 1"},
        {"'3000'\n", "R", "\"'3000'\" is not a finite real number (X), line 1"},
        {"\"3000\"\n", "R", "\"\"3000\"\" is not a finite real number (X), line 1"},
        {"NaN\n", "R", "\"NaN\" is not a finite real number (X), line 1"},
        {"Inf\n", "R", "\"Inf\" is not a finite real number (X), line 1"},
        {"1e39\n", "R", "\"1e39\" is not a finite real number (X), line 1"},
        {"-3.5E38\n", "R", "\"-3.5E38\" is not a finite real number (X), line 1"},
        {".\n", "R", "\".\" is not a finite real number (X), line 1"},
        {"+\n", "R", "\"+\" is not a finite real number (X), line 1"},
        {"1e\n", "R", "\"1e\" is not a finite real number (X), line 1"},
        {"1.2.3\n", "R", "\"1.2.3\" is not a finite real number (X), line 1"},
        {"3000abc\n", "R", "\"3000abc\" is not a finite real number (X), line 1"},
        {"0*5\n", "R", "\"0*5\" has no valid repeat count (X), line 1"},
        {"*5\n", "R", "\"*5\" has no valid repeat count (X), line 1"},
        {"2*x\n", "R", "\"x\" is not a finite real number (X), line 1"},
        {"1\n\n2 x\n", "RRR", "\"x\" is not a finite real number (X), line 3"},
    };
    for (const auto& c : cases) {
        const ErrorStopped stop = stop_reading(c.text, c.kinds);
        EXPECT_EQ(stop.status, StopStatus::InputOutput) << c.text;
        EXPECT_EQ(stop.message, "input conversion error: " + c.message + kPlace) << c.text;
    }
}

// At the end of the file the message names what was being read and the line it looked for.
TEST(FreeFormatReader, EndOfFileStops) {
    // The line expected is the one after the last line present: three blank lines give 4, and "1
    // 2" gives 2 with or without its line end.
    const struct {
        const char* text;
        const char* kinds;
        int line;
    } cases[] = {
        {"", "R", 1},           // empty file
        {"", "", 1},            // a read with no items still needs a line
        {"1 2\n", "RRR", 2},    // values run out
        {"1,\n", "RR", 2},      // a comma does not end the read
        {"\n\n\n", "I", 4},     // only blank lines
        {"1 2", "RRR", 2},      // a last line without its line end
    };
    for (const auto& c : cases) {
        const ErrorStopped stop = stop_reading(c.text, c.kinds);
        EXPECT_EQ(stop.status, StopStatus::InputOutput) << "\"" << c.text << "\"";
        EXPECT_EQ(stop.message, "end of file while reading the values, line " +
                                    std::to_string(c.line) + kPlace)
            << "\"" << c.text << "\" read as " << c.kinds;
    }
}

// The line each item's value stood on; an item left unchanged gets the line the read had
// reached.
TEST(FreeFormatReader, PlacesOfTheValues) {
    const struct {
        const char* text;
        const char* kinds;
        std::vector<int> lines;
    } cases[] = {
        {"1 2\n", "RR", {1, 1}},
        {"1\n2 3\n", "RRR", {1, 2, 2}},
        {"\n\n1 2\n", "RR", {3, 3}},
        {"1\n\n\n2\n", "RR", {1, 4}},
        {"1,,3\n", "RRR", {1, 1, 1}},
        {"1,\n,3\n", "RRR", {1, 2, 2}},
        {"1 / 5\n", "RRR", {1, 1, 1}},
        {"1\n3*2\n", "RRRR", {1, 2, 2, 2}},
        {"5*1\n", "RR", {1, 1}},
        {"1\r\n2\r\n", "RR", {1, 2}},
    };
    for (const auto& c : cases) {
        const ReadResult result = completed_read(c.text, c.kinds);
        std::vector<int> lines;
        for (const ValuePlace& place : result.places) {
            lines.push_back(place.line);
            EXPECT_EQ(place.unit, 1) << c.text;
            // Compares the characters of the name, not the pointers.
            EXPECT_STREQ(place.file, "TERLOMA.in") << c.text;
        }
        // Comparing whole vectors also checks that there is one place per item: "5*1" read into
        // two items gives two places, not five.
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

// A line whose ignored rest begins with a number gives a warning; a comment, a slash or
// nothing after the last value does not.
TEST(FreeFormatReader, IgnoredNumberWarns) {
    const std::string too_many = "; is it a value too many?";
    // The ending depends on the commas among the digits. "1,2,3" and "100,5 250" may be decimal
    // commas and get that hint; "0.35,0.35 0.4" already has its points and "1 2 ,3" has a blank
    // before the comma, so both get the plain question. A sign counts as a number only with a
    // digit right after it here: "-3 x" warns, "-x" and "+ 3" do not.
    const struct {
        const char* text;
        const char* kinds;
        std::string warning;  // "" for none
    } cases[] = {
        {"1 2\n", "RR", ""},
        {"1 2 comment\n", "RR", ""},
        {"1 2 3\n", "RR",
         "the rest of the line after the values (1 2), \"3\", is ignored, line 1" + kPlace +
             too_many},
        {"1,2,3\n", "RR",
         "the rest of the line after the values (1 2), \"3\", is ignored, line 1" + kPlace +
             "; a comma between two digits separates two values (\"1,2\" is 1 and 2): for one "
             "number write a decimal point (1.2)"},
        {"1 2 ,3\n", "RR",
         "the rest of the line after the values (1 2), \"3\", is ignored, line 1" + kPlace +
             too_many},
        {"1 2 ,\n", "RR", ""},
        {"1 2 -3 x\n", "RR",
         "the rest of the line after the values (1 2), \"-3 x\", is ignored, line 1" + kPlace +
             too_many},
        {"1 2 .5\n", "RR",
         "the rest of the line after the values (1 2), \".5\", is ignored, line 1" + kPlace +
             too_many},
        {"1 2 -x\n", "RR", ""},
        {"1 2 + 3\n", "RR", ""},
        {"1 2 / 3\n", "RRR", ""},
        {"1\n2 3\n", "RR",
         "the rest of the line after the values (1 2), \"3\", is ignored, line 2" + kPlace +
             too_many},
        {"100,5 250\n", "RR",
         "the rest of the line after the values (100 5), \"250\", is ignored, line 1" + kPlace +
             "; a comma between two digits separates two values (\"100,5\" is 100 and 5): for "
             "one number write a decimal point (100.5)"},
        {"0.35,0.35 0.4\n", "RR",
         "the rest of the line after the values (0.35 0.35), \"0.4\", is ignored, line 1" +
             kPlace + too_many},
        {"4 5\n", "", ""},  // a read without items uses up the line
    };
    for (const auto& c : cases) {
        // completed_read also fails the case if the read stops, so an ignored number must give a
        // warning and still let the read finish.
        EXPECT_EQ(completed_read(c.text, c.kinds).warning, c.warning) << c.text;
    }
}

TEST(ValuePlace, DecimalCommaOfALine) {
    // The comma needs a digit directly on both sides, so a blank before or after it gives no
    // group. Letters around the digits are left out of the group: "x1,2y" gives "1,2".
    const struct {
        const char* line;
        const char* group;
    } cases[] = {
        {"0,35 0,35 0,40", "0,35"},
        {"100,5 250", "100,5"},
        {"40,000 0.8", "40,000"},
        {"0.35,0.35 0.40", ""},  // the points are there: the commas separate
        {"1, 2", ""},
        {"1 ,2", ""},
        {"x1,2y", "1,2"},
        {"3000 300 50", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal_comma_in(c.line), c.group) << c.line;
}

TEST(ValuePlace, TextWithAndWithoutHint) {
    // decimal_comma is not set before the first check, which therefore expects the place alone,
    // without a hint.
    ValuePlace place;
    place.line = 3;
    place.unit = 27;
    place.file = "gauss.qua";
    EXPECT_EQ(place_text(place), ", line 3, unit 27, file \"gauss.qua\"");
    // From here on only the comma group changes; the line, unit and file stay the same, so the
    // start of the text must too.
    place.decimal_comma = "0,35";
    EXPECT_EQ(place_text(place),
              ", line 3, unit 27, file \"gauss.qua\"; a comma between two digits separates two "
              "values (\"0,35\" is 0 and 35): for one number write a decimal point (0.35)");
    // Three digits after the comma may also be a thousands separator, so this hint offers both
    // 40.000 and 40000, where "0,35" gets 0.35 alone. The digits are repeated as typed, hence "40
    // and 000".
    place.decimal_comma = "40,000";
    EXPECT_EQ(place_text(place),
              ", line 3, unit 27, file \"gauss.qua\"; a comma between two digits separates two "
              "values (\"40,000\" is 40 and 000): for one number write a decimal point (40.000) "
              "or nothing (40000)");
}
