/*
 * Reads the deck again, builds layers, loads and points from it and has the engine evaluate them
 * at the options' tolerance for the JSON and CSV files. The wheels go into one call as separate
 * loads, so a dual pair gives combined values, not one set per wheel.
 */
#include "deck_results.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "deck_places.hpp"
#include "deck_reader.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "free_format_reader.hpp"
#include "progress_bar.hpp"
#include "result_files.hpp"
#include "terl/engine.hpp"
#include "warning_sink.hpp"

void write_deck_result_files(const ProgramOptions& options) {
    if (options.json_file.empty() && options.csv_file.empty()) return;
    // The run before this one has read, checked and warned about the same deck.
    DeckValues d;
    const WarningSink already_shown = [](const std::string&) {};
    InputUnit deck;
    open_input_unit(kDeckUnit, kDeckFile, kDeckAdvice, deck);
    read_first_stage(deck, d, already_shown);
    read_second_stage(deck, d, already_shown);
    std::fclose(deck.file);
    deck.file = nullptr;
    const int NL = d.NL;
    const int NP = d.NP;
    const float WHEELS = d.WHEELS;
    const LayerTable& E = d.E;
    const LayerTable& PR = d.PR;
    const LayerTable& H = d.H;
    const PointTable& ZLIST = d.ZLIST;
    const PointTable& RLIST = d.RLIST;
    const float LOAD = d.LOAD;
    const float Q = d.Q;

    std::vector<terl::Layer> layers;
    // H(NL) is never read, so the last layer gets 0.0 instead.
    for (int i = 1; i <= NL; ++i)
        layers.push_back({deck_value(E(i)), deck_value(PR(i)), i < NL ? deck_value(H(i)) : 0.0,
                          terl::Interface::bonded});
    const double pressure = deck_value(Q);
    // The load spread evenly over a circle: 20000 N at 0.7 MPa gives sqrt(20000 / (pi * 0.7)),
    // about 95.4 mm.
    const double radius = std::sqrt(deck_value(LOAD) / (std::numbers::pi * pressure));
    std::vector<terl::CircularLoad> loads;
    // A wheel code other than 1 or 2 adds no load, which leaves the results empty below.
    if (WHEELS == 1.0f || WHEELS == 2.0f) loads.push_back({0.0, 0.0, radius, pressure});
    if (WHEELS == 2.0f) loads.push_back({deck_value(kWheelSpacing), 0.0, radius, pressure});
    std::vector<terl::PointResult> results;
    if (!loads.empty() && NP > 0) {
        std::vector<terl::Point> points;
        // Points lie on the line through the wheel centres, with the distance as x: at 310 a point
        // is under the second wheel's centre.
        for (int p = 1; p <= NP; ++p) points.push_back({deck_value(RLIST(p)), 0.0, deck_value(ZLIST(p))});
        terl::Engine engine(layers, {options.tolerance, options.threads});
        ProgressBar bar;
        results = engine.evaluate(loads, points, [&](std::size_t done, std::size_t total) { bar.update(done, total); });
    }
    // Also reached with no results, so the requested files are still handled.
    write_result_files(results, options.json_file, options.csv_file);
}
