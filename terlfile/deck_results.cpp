/*
 * Evaluates the deck's points with the accurate engine for the result files. It reads the deck a
 * second time with warnings silenced, builds the wheel loads and the point list, and puts the
 * typed depths back into the results before writing them. A point the engine refuses is traced
 * back to its number and place in the deck, and the run stops before either file is written.
 */
#include "deck_results.hpp"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "installed_files.hpp"
#include "deck_reader.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"
#include "free_format_reader.hpp"
#include "progress_bar.hpp"
#include "result_files.hpp"
#include "terl/engine.hpp"
#include "terl/input_error.hpp"
#include "value_place.hpp"
#include "warning_sink.hpp"

using namespace terl::classic;

void write_deck_result_files(const ProgramOptions& options) {
    if (options.json_file.empty() && options.csv_file.empty()) return;
    // The run before this one has read, checked and warned about the same deck.
    DeckValues d;
    const WarningSink already_shown = [](const std::string&) {};
    InputUnit deck;
    open_input_unit(kDeckUnit, kDeckFile, deck_advice(), deck);
    read_first_stage(deck, d, already_shown);
    read_second_stage(deck, d, already_shown);
    std::fclose(deck.file);
    deck.file = nullptr;
    std::vector<terl::CircularLoad> loads;
    // Codes 1 and 2 both put a wheel at x = 0, and code 2 adds the second at the wheel spacing.
    // Any other code leaves the list empty and the evaluation is skipped.
    if (d.WHEELS == 1.0f || d.WHEELS == 2.0f) loads.push_back(deck_wheel(d, 0.0));
    if (d.WHEELS == 2.0f) loads.push_back(deck_wheel(d, deck_value(kWheelSpacing)));
    std::vector<terl::PointResult> results;
    if (!loads.empty() && d.NP > 0) {
        std::vector<terl::Point> points;
        for (int p = 1; p <= d.NP; ++p) points.push_back({deck_value(d.RLIST(p)), 0.0, engine_depth(d, d.ZLIST(p))});
        terl::Engine engine(deck_layers(d), {options.tolerance, options.threads});
        ProgressBar bar;
        try {
            results = engine.evaluate(loads, points,
                                      [&](std::size_t done, std::size_t total) { bar.update(done, total); });
            // The files show each point's depth as typed, also where it was taken on an interface
            // (two results, one for each layer).
            std::size_t i = 0;
            // Results follow the order of the points, with one for each layer at a point's depth,
            // so i advances by that number. With three points and the second on an interface,
            // result 0 belongs to point 1, results 1 and 2 to point 2 and result 3 to point 3.
            for (int p = 1; p <= d.NP; ++p)
                for (std::size_t k = engine.layers_at(points[std::size_t(p - 1)].z).size(); k > 0; --k)
                    results.at(i++).point.z = deck_value(d.ZLIST(p));
        } catch (const terl::InputError& e) {
            // The engine names the point "points[i]", counting from 0; the deck counts from 1.
            const std::string& item = e.item();
            const std::size_t open = item.find('[');
            // For "points[4]" atoi reads the 4, stops at the bracket, and p becomes 5. Without a
            // bracket p is 0, and the range test below then passes on the engine's own message.
            const int p = open == std::string::npos ? 0 : std::atoi(item.c_str() + open + 1) + 1;
            if (p < 1 || p > d.NP) error_stop(e.what(), StopStatus::BadInput);
            const std::string point = "point " + std::to_string(p) + " (depth " + float_text(d.ZLIST(p)) +
                                      " mm, distance " + float_text(d.RLIST(p)) + " mm)";
            // The cast to a pointer gives null for any other kind of input error, which selects
            // the wording about distance.
            const std::string why = dynamic_cast<const terl::NotFiniteResult*>(&e)
                                        ? "a value is not finite"
                                        : "it lies too far from the wheel for the integration at its depth (" +
                                              e.allowed() + ")";
            error_stop(point + " cannot be evaluated for the result files: " + why + place_text(d.places.ZLIST(p)),
                       StopStatus::BadInput);
        }
    }
    // Also reached with no wheel or no points, in which case the result list is empty.
    write_result_files(results, options.json_file, options.csv_file);
}
