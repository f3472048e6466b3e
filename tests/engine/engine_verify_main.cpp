// Prints the verification table: each case with the worst error of each component relative to
// that component's largest magnitude in the case. Usage: engine_verify [tolerance] [references].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "verification_cases.hpp"

int main(int argc, char** argv) {
    const double tolerance = argc > 1 ? std::atof(argv[1]) : 1e-4;
    const std::string references = argc > 2 ? argv[2] : TERL_ENGINE_REFERENCES;
    const auto cases = terl::verification::run_verification(tolerance, references);
    std::printf("requested accuracy %.0e; worst |engine - reference| / largest |reference| of the "
                "component in the case\n\n",
                tolerance);
    std::printf("%-38s %4s", "case", "pts");
    for (const char* name : terl::verification::kComponentNames) std::printf(" %9s", name);
    std::printf("  reference\n");
    double overall = 0.0;
    for (const auto& c : cases) {
        std::printf("%-38s %4zu", c.name.c_str(), c.samples.size());
        for (double w : c.worst()) {
            std::printf(" %9.1e", w);
            if (w > overall) overall = w;
        }
        std::printf("  %s\n", c.source.c_str());
    }
    std::printf("\nworst overall %.1e (%s 1e-4)\n", overall, overall <= 1e-4 ? "within" : "NOT within");
    return overall <= 1e-4 ? 0 : 1;
}
