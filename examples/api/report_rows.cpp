// Prints the result rows of a classic deck as the report shows them, then the same structure's
// responses under one wheel through the typed evaluator.
//   report_rows TERLOMA.in

#include <terl/classic.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: report_rows DECK\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "report_rows: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::stringstream deck;
    deck << in.rdbuf();
    try {
        for (const terl::classic::ReportRow& row : terl::classic::run_deck(deck.str())) {
            std::cout << terl::classic::report_line(row) << "\n";
        }
    } catch (const terl::classic::Error& e) {
        std::cerr << "report_rows: " << e.what() << "\n";
        return e.status();
    }

    // The README's three layers under one 40 kN wheel at 0.8 MPa, through the typed API: at
    // 100 mm on the axis (in the top layer, then in the one below) and 350 mm deep, 155 mm off.
    terl::classic::Evaluator evaluator;
    const std::vector<terl::Layer> layers = {{3000, 0.35, 100}, {300, 0.35, 250}, {50, 0.40}};
    const std::vector<terl::Point> points = {{0, 0, 100}, {0, 0, 100, 2}, {155, 0, 350}};
    try {
        const auto responses = evaluator.evaluate(layers, terl::CircularLoad::from_force(0, 0, 40000, 0.8), points);
        for (const terl::AxisymmetricResponse& r : responses) {
            std::cerr << "SigmaZ " << r.sigma_z << " MPa, DispZ " << r.disp_z << " mm, epR " << r.eps_r
                      << "\n";
        }
    } catch (const terl::Error& e) {  // every error of the library
        std::cerr << "report_rows: " << e.what() << "\n";
        return 3;
    }
    return 0;
}
