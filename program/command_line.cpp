/*
 * Command-line handling for a program built on the engine: it binds the engine's options to the
 * caller's variables and runs the parse. When parse_command_line returns, those variables are
 * filled; help and version requests exit with 0 instead, and a parse error goes to error_stop.
 */
#include "command_line.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "error_stop.hpp"

using namespace terl::classic;

void add_engine_options(CLI::App& app, double& tolerance, unsigned& threads) {
    app.add_option("--tolerance", tolerance,
                   "Requested accuracy of the accurate engine, relative to each component's scale")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A range alone lets nan through: no comparison with it is false.
                const double value = std::strtod(text.c_str(), nullptr);
                // An empty string tells CLI11 that the value is accepted. Text that is no number
                // reads as 0 here and passes, to be turned down by the range check.
                return std::isfinite(value) ? std::string() : "not a finite number: " + text;
            },
            "FLOAT"))
        ->check(CLI::Range(1e-10, 1e-2))
        ->capture_default_str();
    // A few times the cores of any machine of today; more threads only cost memory.
    app.add_option("--threads", threads, "Worker threads (0: every core)")
        ->check(CLI::Range(0u, kMostThreads))
        ->capture_default_str();
}

void parse_command_line(CLI::App& app, int argc, char** argv, const char* program, const char* version) {
    // Help and version requests arrive as exceptions derived from CLI::ParseError, so their
    // handlers must stand before its own.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        std::exit(0);
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", version);
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        error_stop(std::string(e.what()) + " (" + program + " --help lists the options)", StopStatus::InputOutput);
    }
}
