#pragma once
// A classic deck's report rows for the Python module, computed without printing or touching
// files: by the accurate engine exactly as terlfile --accurate computes them.

#include <array>
#include <string>
#include <vector>

struct DeckRow {
    std::array<float, 10> values{};  // Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR
    bool below_interface = false;    // the second row of a point on an interface ("L")
};

// The deck's rows as terlfile --accurate reports them (the engine at the given tolerance; a
// dual wheel's TaoRZ is the combined shear along the line through the wheels). The deck is
// read and checked by terlfile's readers, whose warnings go to `warnings`; a refused deck
// throws ErrorStopped with terlfile's message.
std::vector<DeckRow> accurate_deck_rows(const std::string& deck_text, double tolerance,
                                        std::vector<std::string>& warnings);
