#include "gauss_table_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stop_of.hpp"
#include "support/test_files.hpp"

using namespace terl::classic;

namespace {

using terl_test::file_text;
using terl_test::temporary_file;

struct GaussTables {
    GaussCounts NG{"NG"};
    GaussTable XG{"XG"};
    GaussTable WG{"WG"};
};

// Reads `text` as the table. Out: tables, warnings given; returns the stop the read ended with
// (status 0 when it completed).
ErrorStopped read_table_text(const std::string& text, GaussTables& tables,
                             std::vector<std::string>& warnings) {
    InputUnit gauss;
    gauss.file = temporary_file(text);
    gauss.unit = 27;
    gauss.name = "gauss.qua";
    const ErrorStopped stop = terl_test::stop_of([&] {
        read_gauss_table(gauss, tables.NG, tables.XG, tables.WG,
                         [&](const std::string& warning) { warnings.push_back(warning); });
    });
    std::fclose(gauss.file);
    return stop;
}

void read_table_text(const std::string& text, GaussTables& tables) {
    std::vector<std::string> warnings;
    EXPECT_EQ(read_table_text(text, tables, warnings).message, "");
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

const std::string kTwoNodes = "2\n-0.5773502692 1.0\n";

}  // namespace

// The shipped table: every set an even Gauss-Legendre rule. An n-node rule is the only one
// that integrates every polynomial up to degree 2n - 1 exactly; the reference is the closed
// form of the integral of x^k over -1..1 (2/(k+1) for even k, 0 for odd k).
TEST(GaussTable, ShippedTableHoldsGaussLegendreRules) {
    GaussTables tables;
    read_table_text(file_text(std::string(TERL_SOURCE_DIR) + "/examples/gauss.qua"), tables);
    for (int s = 1; s <= 3; ++s) {
        const int n = tables.NG(s);
        ASSERT_TRUE(n >= 2 && n <= 10 && n % 2 == 0) << "set " << s;
        for (int j = 1; j < n; ++j) {
            EXPECT_LT(tables.XG(j, s), tables.XG(j + 1, s)) << "set " << s << " ascending";
        }
        for (int k = 0; k <= 2 * n - 1; ++k) {
            double sum = 0.0;
            for (int j = 1; j <= n; ++j) sum += tables.WG(j, s) * std::pow(tables.XG(j, s), k);
            const double exact = k % 2 == 0 ? 2.0 / (k + 1) : 0.0;
            EXPECT_NEAR(sum, exact, 2e-6) << "set " << s << ", degree " << k;
        }
    }
    EXPECT_EQ(tables.NG(4), 0);
    EXPECT_EQ(tables.NG(5), 0);
}

// A set listed as three pairs gives six nodes mirrored about 0; nodes 7 to 10 stay zero.
TEST(GaussTable, HalfListedSetIsMirrored) {
    GaussTables tables;
    const std::string six = "6\n-0.9 0.1\n-0.6, 0.3  comment\n-0.2 0.6\n";
    read_table_text(six + six + kTwoNodes + "this line is never read\n", tables);
    const float expected_x[] = {-0.9f, -0.6f, -0.2f, 0.2f, 0.6f, 0.9f};
    const float expected_w[] = {0.1f, 0.3f, 0.6f, 0.6f, 0.3f, 0.1f};
    for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ(tables.XG(j, 2), expected_x[j - 1]) << "node " << j;
        EXPECT_EQ(tables.WG(j, 2), expected_w[j - 1]) << "node " << j;
    }
    for (int j = 7; j <= 10; ++j) {
        EXPECT_EQ(tables.XG(j, 1), 0.0f);
        EXPECT_EQ(tables.WG(j, 1), 0.0f);
    }
    EXPECT_EQ(tables.NG(3), 2);
    EXPECT_EQ(tables.XG(2, 3), 0.5773502692f);
}

TEST(GaussTable, TwoBlocksEndTheFile) {
    GaussTables tables;
    std::vector<std::string> warnings;
    const ErrorStopped stop = read_table_text(kTwoNodes + kTwoNodes, tables, warnings);
    EXPECT_EQ(stop.status, StopStatus::InputOutput);
    EXPECT_EQ(stop.message,
              "end of file while reading the node count of set 3, line 5, unit 27, file "
              "\"gauss.qua\"");
}

// A pair line with a third number warns and is read all the same.
TEST(GaussTable, ThirdNumberOnAPairLineWarns) {
    GaussTables tables;
    std::vector<std::string> warnings;
    const ErrorStopped stop =
        read_table_text(kTwoNodes + "2\n-0.5773502692 1.0 0.5\n" + kTwoNodes, tables, warnings);
    EXPECT_EQ(stop.message, "");
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "the rest of the line after the abscissa and weight of node 1 of set 2 "
                            "(-0.5773502692 1.0), \"0.5\", is ignored, line 4, unit 27, file "
                            "\"gauss.qua\"; is it a value too many?"});
    EXPECT_EQ(tables.WG(2, 2), 1.0f);
}

// Counts that are not even from 2 to 10 and abscissae not strictly inside -1..1 are refused
// as soon as they are read; the boundary counts 2 and 10 are accepted.
TEST(GaussTable, RefusesBadCountsAndAbscissae) {
    const struct {
        std::string second_set;
        const char* message;  // without the unit and the file
    } cases[] = {
        {"0\n", "node count of set 2 = 0 is outside the even counts 2 to 10, line 3"},
        {"1\n", "node count of set 2 = 1 is outside the even counts 2 to 10, line 3"},
        {"7\n", "node count of set 2 = 7 is outside the even counts 2 to 10, line 3"},
        {"12\n", "node count of set 2 = 12 is outside the even counts 2 to 10, line 3"},
        {"-2\n", "node count of set 2 = -2 is outside the even counts 2 to 10, line 3"},
        {"2\n-1 1\n", "abscissa of node 1 of set 2 = -1 is outside the range -1 < x < 1, line 4"},
        {"2\n\n1.5 1\n", "abscissa of node 1 of set 2 = 1.5 is outside the range -1 < x < 1, line 5"},
    };
    for (const auto& c : cases) {
        GaussTables tables;
        std::vector<std::string> warnings;
        const ErrorStopped stop = read_table_text(kTwoNodes + c.second_set + kTwoNodes, tables, warnings);
        EXPECT_EQ(stop.status, StopStatus::BadInput) << c.second_set;
        EXPECT_EQ(stop.message, std::string(c.message) + ", unit 27, file \"gauss.qua\"")
            << c.second_set;
    }
    GaussTables tables;
    std::string ten = "10\n";
    for (int j = 1; j <= 5; ++j) ten += "-0." + std::to_string(j) + " 0.2\n";
    read_table_text(kTwoNodes + ten + kTwoNodes, tables);
    EXPECT_EQ(tables.NG(2), 10);
    EXPECT_EQ(tables.XG(10, 2), 0.1f);
}
