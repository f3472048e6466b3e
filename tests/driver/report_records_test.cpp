#include "report_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace terl::classic;

namespace {

struct Layers {
    int NL = 0;
    LayerTable E{"E"};
    LayerTable PR{"PR"};
    LayerTable H{"H"};
};

}  // namespace

// The example deck's echo, laid out by hand from the column rules: labels from column 3, the
// count in 30-32, moduli and thicknesses in 8.2 fields from column 25, Poisson's ratios in
// 4.2 fields from column 29 with no blank between them.
TEST(ReportRecords, EchoOfTheExampleDeck) {
    Layers l;
    l.NL = 3;
    l.E(1) = 3000.0f;
    l.E(2) = 300.0f;
    l.E(3) = 50.0f;
    l.PR(1) = 0.35f;
    l.PR(2) = 0.35f;
    l.PR(3) = 0.40f;
    l.H(1) = 100.0f;
    l.H(2) = 250.0f;
    const std::vector<std::string> expected = {
        //        1111111111222222222233333333334444444444
        // 4567890123456789012345678901234567890123456789
        "  No. of layers                3",
        "  E values (MPa)         3000.00  300.00   50.00",
        "  Mu values                 0.350.350.40",
        "  thicknesses (mm)        100.00  250.00",
        "  single wheel load (N) 40000.00",
        "  tyre pressure (MPa)       0.80",
    };
    EXPECT_EQ(echo_records(l.NL, l.E, l.PR, l.H, 40000.0f, 0.8f), expected);
}

// Seven values: six on the label's line, the seventh on a continuation line from column 1.
// A modulus of 100000 MPa does not fit 8.2; -0.5 has no room for its zero in 4.2.
TEST(ReportRecords, EchoContinuationAndOverflow) {
    Layers l;
    l.NL = 7;
    for (int i = 1; i <= 7; ++i) {
        l.E(i) = 100.0f * static_cast<float>(i);
        l.PR(i) = 0.3f;
        l.H(i) = 10.0f * static_cast<float>(i);
    }
    l.E(2) = 100000.0f;
    l.PR(7) = -0.5f;
    const std::vector<std::string> expected = {
        "  No. of layers                7",
        "  E values (MPa)          100.00********  300.00  400.00  500.00  600.00",
        "  700.00",
        "  Mu values                 0.300.300.300.300.300.30",
        "-.50",
        "  thicknesses (mm)         10.00   20.00   30.00   40.00   50.00   60.00",
        "  single wheel load (N)   100.00",
        "  tyre pressure (MPa)   99999.99",
    };
    EXPECT_EQ(echo_records(l.NL, l.E, l.PR, l.H, 100.0f, 99999.99f), expected);

    // One layer: the thickness list is empty and its line holds the label alone.
    l.NL = 1;
    EXPECT_EQ(echo_records(l.NL, l.E, l.PR, l.H, 100.0f, 1.0f)[3], "  thicknesses (mm)");
}

TEST(ReportRecords, WheelLinesAndHeading) {
    EXPECT_EQ(single_wheel_record(), "  Single Wheel");
    EXPECT_EQ(dual_wheel_record(), "  Dual  Wheel");
    // Z in 5, R in 14, SigmaZ 21-26, SigmaT 33-38, SigmaR 44-49, TaoRZ 55-59, DispZ 66-70,
    // epZ 77-79, epT 88-90, epR 99-101.
    EXPECT_EQ(heading_record(),
              "    Z        R      SigmaZ      SigmaT     SigmaR     TaoRZ      DispZ      epZ"
              "        epT        epR");
}

// A first row: 8.2, 8.2, then eight 11.4 fields; a negative first stress touches the
// distance. A second row (kind 2): "L" in column 9 and the distance in 7.2.
TEST(ReportRecords, ResultRows) {
    ResultTable RES("RES");
    const float row[] = {100.0f, 0.0f, -0.5f, 0.123f, 250.0f, 0.0f, 0.0123f, -1.23e-4f,
                         4.5e-5f, -0.00123f};
    for (int k = 1; k <= 10; ++k) RES(1, k) = row[k - 1];
    RES(2, 1) = 350.0f;
    RES(2, 2) = 9999.99f;
    RES(3, 1) = 350.0f;
    RES(3, 2) = 10000.0f;
    const std::string fields =
        "-0.5000E+00 0.1230E+00 0.2500E+03 0.0000E+00 0.1230E-01-0.1230E-03 0.4500E-04"
        "-0.1230E-02";
    EXPECT_EQ(result_record(RES, 1, 1), "  100.00    0.00" + fields);
    EXPECT_EQ(result_record(RES, 1, 2), "  100.00L   0.00" + fields);
    const std::string zero_fields =
        " 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00"
        " 0.0000E+00";
    EXPECT_EQ(result_record(RES, 2, 1), "  350.00 9999.99" + zero_fields);
    EXPECT_EQ(result_record(RES, 2, 2), "  350.00L9999.99" + zero_fields);
    EXPECT_EQ(result_record(RES, 3, 1), "  350.0010000.00" + zero_fields);
    EXPECT_EQ(result_record(RES, 3, 2), "  350.00L*******" + zero_fields);
}

// Progress line: blank, "Z=", 15-column free-format real, "  Rad=", free-format real.
TEST(ReportRecords, ProgressLine) {
    EXPECT_EQ(progress_record(40.0f, 0.0f), " Z=   40.00000      Rad=  0.0000000E+00");
    EXPECT_EQ(progress_record(350.0f, 155.0f), " Z=   350.0000      Rad=   155.0000    ");
}
