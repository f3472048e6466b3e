// Prints the result rows of a classic deck as the report shows them, then the same structure's
// responses under one wheel through the typed evaluator.
//   report_rows TERLOMA.in

#include <terl/classic.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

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

    // The README's three layers under one 40 kN wheel at 0.8 MPa, through the typed API.
    terl::classic::Evaluator evaluator;
    const auto responses = evaluator.evaluate({{3000, 0.35f, 100}, {300, 0.35f, 250}, {50, 0.40f, 0}},
                                              {40000, 0.8f}, {{100, 0}, {100, 0, 2}, {350, 155}});
    for (const terl::classic::Response& r : responses) {
        std::cerr << "SigmaZ " << r.sigma_z << " MPa, DispZ " << r.disp_z << " mm, epR " << r.eps_r
                  << "\n";
    }
    return 0;
}
