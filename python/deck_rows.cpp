#include "deck_rows.hpp"

#include <stdio.h>  // fmemopen

#include <cmath>
#include <numbers>

#include "deck_reader.hpp"
#include "deck_results.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "free_format_reader.hpp"
#include "terl/engine.hpp"
#include "warning_sink.hpp"

namespace {

// The deck's text as terlfile's input unit 1, "TERLOMA.in", so messages name it as terlfile does.
class DeckText {
public:
    explicit DeckText(const std::string& text) : text_(text) {
        unit_.file = fmemopen(text_.data(), text_.size(), "r");
        unit_.unit = kDeckUnit;
        unit_.name = kDeckFile;
        if (text_.empty() || unit_.file == nullptr) unit_.file = std::tmpfile();  // an empty deck
        if (unit_.file == nullptr) error_stop("cannot read the deck's text", StopStatus::InputOutput);
    }
    ~DeckText() { std::fclose(unit_.file); }
    DeckText(const DeckText&) = delete;
    DeckText& operator=(const DeckText&) = delete;
    InputUnit& unit() { return unit_; }

private:
    std::string text_;
    InputUnit unit_;
};

DeckValues read_deck(const std::string& text, std::vector<std::string>& warnings) {
    const WarningSink warn = [&warnings](const std::string& w) { warnings.push_back(w); };
    DeckValues d;
    DeckText deck(text);
    read_first_stage(deck.unit(), d, warn);
    read_second_stage(deck.unit(), d, warn);
    return d;
}

}  // namespace

// The steps and arithmetic of run_accurate_deck (driver/accurate_run.cpp), without the console
// and the report; the module's tests compare the two on the shipped decks.
std::vector<DeckRow> accurate_deck_rows(const std::string& deck_text, double tolerance,
                                        std::vector<std::string>& warnings) {
    const DeckValues d = read_deck(deck_text, warnings);
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;

    std::vector<terl::Layer> layers;
    for (int i = 1; i <= d.NL; ++i)
        layers.push_back({deck_value(d.E(i)), deck_value(d.PR(i)), i < d.NL ? deck_value(d.H(i)) : 0.0,
                          terl::Interface::bonded});
    terl::Engine engine(layers, {tolerance, 1});
    const double pressure = deck_value(d.Q);
    const double radius = std::sqrt(deck_value(d.LOAD) / (std::numbers::pi * pressure));
    const int NEVAL = single ? d.NP : dual ? 2 * d.NP : 0;

    // Every point under the first wheel, then (dual) under the second; an interface point once
    // more in the layer below. Each row's shear sign is the direction of its wheel's radial
    // axis along +x.
    std::vector<DeckRow> rows;
    std::vector<double> shear_sign;
    for (int i = 1; i <= NEVAL; ++i) {
        const bool first = i <= d.NP;
        const int p = first ? i : i - d.NP;
        const float Z = d.ZLIST(p);
        const float R = first ? d.RLIST(p) : std::fabs(d.RLIST(p) - kWheelSpacing);
        const std::vector<int> at = engine.layers_at(deck_value(Z));
        for (std::size_t k = 0; k < at.size(); ++k) {
            const terl::AxisymmetricResponse r =
                engine.axisymmetric(radius, pressure, deck_value(Z), deck_value(R), at[k]);
            rows.push_back({{Z, R, float(r.sigma_z), float(r.sigma_t), float(r.sigma_r), float(r.tau_rz),
                             float(r.disp_z), float(r.eps_z), float(r.eps_t), float(r.eps_r)},
                            k == 1});
            shear_sign.push_back(first || d.RLIST(p) >= kWheelSpacing ? 1.0 : -1.0);
        }
    }
    if (!dual) return rows;

    // Row m + i belongs to the same point and layer as row i: normal stresses, displacement and
    // strains add as they are, the shear with each wheel's radial direction (the xz component).
    const std::size_t m = rows.size() / 2;
    for (std::size_t i = 0; i < m; ++i) {
        std::array<float, 10>& a = rows[i].values;
        const std::array<float, 10>& b = rows[m + i].values;
        for (int k = 2; k < 10; ++k) {
            if (k == 5) a[k] = float(shear_sign[i] * a[k] + shear_sign[m + i] * b[k]);
            else a[k] = a[k] + b[k];
        }
    }
    rows.resize(m);
    return rows;
}
