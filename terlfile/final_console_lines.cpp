/*
 * Formats five values of a result row into one block of fixed-width lines and writes it to
 * standard output in a single call. The FINAL defined here hands that writer to the overload that
 * takes one as its last argument.
 */
#include "final_console_lines.hpp"

#include <cstdio>
#include <cstring>

#include "field_format.hpp"

namespace terl::classic {

void write_final_lines(const ResultRow& row) {
    // Built in one buffer and written at once: a cheap evaluation costs little more than
    // its console lines.
    constexpr int kLabel = 15, kField = 15, kLine = kLabel + kField + 1;
    static constexpr char kLabels[5][kLabel + 1] = {" Sigma Z value=", " Sigma T value=",
                                                    " Sigma R value=", " Disp  Z value=",
                                                    " Tao  RZ value="};
    // Indices count from 0, so row[2] is column 3. DispZ, row[6], is shown before TaoRZ, row[5].
    const float shown[5] = {row[2], row[3], row[4], row[6], row[5]};
    // Five lines of 31 characters, 155 in all, with line k starting at 31k. There is no
    // terminating null, so the block is written by its size.
    char console[5 * kLine];
    for (int k = 0; k < 5; ++k) {
        char* line = console + k * kLine;
        std::memcpy(line, kLabels[k], kLabel);
        write_free_real(shown[k], line + kLabel);
        line[kLine - 1] = '\n';
    }
    std::fwrite(console, 1, sizeof console, stdout);
}

void FINAL(const float& Z, const float& R, const int& LAY, const int& NL, const LayerTable& E,
           const LayerTable& PR, const LayerTable& H, const float& RADIUS, const float& Q,
           const GaussTable& XG, const GaussTable& WG, const GaussCounts& NG, const int& BOND,
           const int& IROW, ResultTable& RES) {
    FINAL(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND, IROW, RES, write_final_lines);
}

}  // namespace terl::classic
