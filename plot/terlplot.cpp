// terlplot: pictures of a pavement's response computed by the accurate engine: depth profiles
// (--profile) and plan views (--plan) of a classic deck or a JSON case.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "atomic_file.hpp"
#include "command_line.hpp"
#include "error_stop.hpp"
#include "output_paths.hpp"
#include "plan_picture.hpp"
#include "plot_problem.hpp"
#include "profile_picture.hpp"
#include "profile_sampling.hpp"
#include "progress_bar.hpp"
#include "responses.hpp"
#include "terl/engine.hpp"
#include "terl/version.hpp"

using namespace terl::classic;

namespace {

// Joined by the compiler from adjacent literals, so TERL_VERSION_STRING has to be a string literal
// macro.
constexpr const char* kVersion = "terlplot " TERL_VERSION_STRING " (accurate engine, PLplot)";
constexpr std::size_t kProfileDepths = 240;  // per offset, before the extra ones at interfaces

// The values here are the defaults: parse_options binds the options straight to these members, and
// one not given leaves its member as it stands. An empty profile or plan means that picture is not
// wanted.
struct PlotOptions {
    std::string deck = "TERLOMA.in";
    std::string case_file;
    std::string profile;
    std::string plan;
    // Not a number until --depth is given, so that an unset depth cannot pass for the surface at
    // 0.
    double depth = std::nan("");
    std::string component = "zz";
    int layer = 0;  // not given: the layer above when the depth is on an interface
    std::size_t grid = 121;  // plan grid points along the window's longer side
    double tolerance = 1e-6;
    unsigned threads = 0;
};

// CLI11 checks what can be said about single options and pairs of them; the rules that depend on
// the values together follow after the parse, before any input is read or any engine is made.
PlotOptions parse_options(int argc, char** argv) {
    PlotOptions o;
    CLI::App app{"Pictures of a road pavement's response, computed by the accurate engine.\n"
                 "Reads a classic deck (TERLOMA.in unless --deck or --case says otherwise).",
                 "terlplot"};
    app.set_version_flag("--version", kVersion);
    auto* deck = app.add_option("--deck", o.deck, "Classic input deck")->type_name("DECK")->capture_default_str();
    auto* case_option = app.add_option("--case", o.case_file, "General problem as JSON instead of a deck")
                            ->type_name("CASE.json");
    app.add_option("--profile", o.profile,
                   "Depth profiles of every response, one curve per distinct offset of the input's points")
        ->type_name("FILE.svg|.png|.pdf");
    auto* plan = app.add_option("--plan", o.plan, "Filled contours of one response on a horizontal plane")
                     ->type_name("FILE.svg|.png|.pdf");
    auto* depth = app.add_option("--depth", o.depth, "Depth of the plan's plane, mm (>= 0)")->type_name("Z");
    app.add_option("--component", o.component,
                   "Response of the plan: " + response_names() + " (bare names are stresses)")
        ->capture_default_str();
    app.add_option("--layer", o.layer,
                   "Layer (1 = top) of the plan when its depth is on an interface; default the layer above");
    app.add_option("--grid", o.grid, "Plan grid points along the window's longer side")
        ->check(CLI::Range(11, 1001))
        ->capture_default_str();
    add_engine_options(app, o.tolerance, o.threads);
    // Only a --deck actually typed conflicts with --case; the default deck name in o.deck does not
    // count as given.
    case_option->excludes(deck);
    // Needed in both directions: a plan has no plane without a depth, and a depth without a plan
    // would have no effect.
    plan->needs(depth);
    depth->needs(plan);
    parse_command_line(app, argc, argv, "terlplot", kVersion);
    refuse_empty_names(app, {"--deck", "--case", "--profile", "--plan"});
    // The count tells a typed --layer 0 from the default 0, which draw_plan reads as "not given";
    // testing the value alone could not.
    if (app.count("--layer") > 0 && o.layer < 1)
        error_stop("--layer " + std::to_string(o.layer) + " is not a layer: layers count from 1, the top layer",
                   StopStatus::BadInput);
    const NamedFile input = o.case_file.empty() ? NamedFile{o.deck, "the deck"} : NamedFile{o.case_file, "--case"};
    refuse_clobbering({input}, {{o.profile, "--profile"}, {o.plan, "--plan"}});
    // Stands after the parse so that --help and --version, which exit inside it, work without a
    // picture being named.
    if (o.profile.empty() && o.plan.empty())
        error_stop("nothing to draw: give --profile FILE and/or --plan FILE --depth Z (terlplot --help lists the options)",
                   StopStatus::InputOutput);
    return o;
}

// The same bottom goes to the sampling and to the picture, so the curves end where the depth range
// does.
void draw_profiles(terl::Engine& engine, const PlotProblem& problem, const PlotOptions& o) {
    // Curves come from the points alone: without any, sample_profiles would return an empty list.
    if (problem.points.empty())
        error_stop("the input has no points: a profile is drawn at each point's offset", StopStatus::BadInput);
    const double bottom = profile_bottom(problem);
    // Each layer gets its share of the count, but at least 4 steps: with a bottom at 1000 mm, a 50
    // mm layer gets ceil(240 * 50 / 1000) = 12.
    const std::vector<double> depths = profile_depths(problem.layers, bottom, kProfileDepths);
    std::vector<ProfileCurve> curves;
    {
        // The block ends the bar's life once the sampling is done, before the picture is drawn.
        ProgressBar bar;
        curves = sample_profiles(engine, problem, depths,
                                 [&](std::size_t done, std::size_t total) { bar.update(done, total); });
    }
    const std::vector<Response> responses = problem.classic ? classic_responses() : tensor_responses();
    draw_profile_picture(o.profile, problem, responses, curves, bottom);
}

// Component, depth and layer are checked in that order before the grid is sampled, the costly
// part.
void draw_plan(terl::Engine& engine, const PlotProblem& problem, const PlotOptions& o) {
    const Response* response = response_named(o.component);
    if (response == nullptr)
        error_stop("--component " + o.component + " is not one of " + response_names(), StopStatus::BadInput);
    // Written as a negated >= so that nan is refused too; infinity passes that comparison and
    // needs the second test.
    if (!(o.depth >= 0.0) || !std::isfinite(o.depth))
        error_stop("--depth " + terl::number_text(o.depth) + " is outside Z >= 0 mm", StopStatus::BadInput);
    // A depth on an interface belongs to two layers. With {2, 3}, no --layer takes 2, --layer 3
    // takes 3, and --layer 1 stops with "layer 2 or 3 does". front() needs the list to hold at
    // least one layer.
    const std::vector<int> at = engine.layers_at(o.depth);
    int layer = at.front();
    if (o.layer != 0) {
        if (std::find(at.begin(), at.end(), o.layer) == at.end()) {
            std::string held = std::to_string(at.front());
            if (at.size() > 1) held += " or " + std::to_string(at.back());
            error_stop("--layer " + std::to_string(o.layer) + " does not hold depth " + terl::number_text(o.depth) +
                           " mm (layer " + held + " does)",
                       StopStatus::BadInput);
        }
        layer = o.layer;
    }
    const PlanGrid grid = plan_grid(problem.loads, o.depth, o.grid);
    std::vector<double> values;
    {
        ProgressBar bar;
        values = sample_plan(engine, problem, grid, o.depth, layer, *response,
                             [&](std::size_t done, std::size_t total) { bar.update(done, total); });
    }
    draw_plan_picture(o.plan, problem, grid, values, o.depth, layer, *response);
}

}  // namespace

// Errors from any step end up here as exceptions and become one line on stderr and the exit
// status; 0 means every picture asked for was drawn.
int main(int argc, char** argv) {
    end_writes_on_signal();  // Ctrl-C leaves no temporary picture behind
    try {
        const PlotOptions o = parse_options(argc, argv);
        const PlotProblem problem =
            o.case_file.empty()
                ? read_deck_problem(o.deck, [](const std::string& w) { std::fprintf(stderr, "terlplot: warning: %s\n", w.c_str()); })
                : read_case_problem(o.case_file);
        // One engine serves both pictures, since they share the layers, the tolerance and the
        // thread count.
        terl::Engine engine(problem.layers, {o.tolerance, o.threads});
        // Both pictures may be asked for in one run; the profile is finished before draw_plan
        // looks at the plan's own options.
        if (!o.profile.empty()) draw_profiles(engine, problem, o);
        if (!o.plan.empty()) draw_plan(engine, problem, o);
    } catch (const ErrorStopped& stop) {
        // Output still buffered goes out first, so that the message comes after it when both
        // streams share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "terlplot: %s\n", stop.message.c_str());
        return int(stop.status);
    } catch (const terl::InputError& e) {
        // The engine library reports input it refuses with its own exception type, which carries
        // no status, so the status is chosen here.
        std::fprintf(stderr, "terlplot: %s\n", e.what());
        return int(StopStatus::BadInput);
    }
    return 0;
}
