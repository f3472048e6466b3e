// The page's way into the library: a case as JSON text in; the same --json and --csv texts
// terlfile --case writes, or the library's refusal with the item it names.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <vector>

#include "terl/case_io.hpp"
#include "terl/engine.hpp"

namespace {

using emscripten::val;

val refusal(const std::string& item, const std::string& value, const std::string& allowed,
            const std::string& message) {
    val error = val::object();
    error.set("item", item);
    error.set("value", value);
    error.set("allowed", allowed);
    error.set("message", message);
    val out = val::object();
    out.set("ok", false);
    out.set("error", error);
    return out;
}

// Runs `work` on the parsed case; every refusal of the library comes back as {ok: false}.
template <class Work>
val with_case(const std::string& text, Work work) {
    try {
        const terl::Case c = terl::parse_case(text);
        return work(c);
    } catch (const terl::Error& e) {
        return refusal(e.item(), e.value(), e.allowed(), e.what());
    } catch (const std::exception& e) {
        return refusal("", "", "", e.what());
    }
}

// One thread: the page has no workers. Every other option as terlfile's defaults.
terl::EngineOptions page_options() {
    terl::EngineOptions options;
    options.threads = 1;
    return options;
}

// {ok, json, csv, case} or {ok: false, error: {item, value, allowed, message}}.
val analyse(const std::string& text) {
    return with_case(text, [](const terl::Case& c) {
        terl::Engine engine(c.layers, page_options());
        const std::vector<terl::PointResult> results = engine.evaluate(c.loads, c.points);
        val out = val::object();
        out.set("ok", true);
        out.set("json", terl::results_json(results));
        out.set("csv", terl::results_csv(results));
        out.set("case", terl::case_json(c));
        return out;
    });
}

// The checks alone, without evaluating: {ok, case} or {ok: false, error}.
val check(const std::string& text) {
    return with_case(text, [](const terl::Case& c) {
        terl::Engine engine(c.layers, page_options());
        val out = val::object();
        out.set("ok", true);
        out.set("case", terl::case_json(c));
        return out;
    });
}

}  // namespace

EMSCRIPTEN_BINDINGS(terl_page) {
    emscripten::function("analyse", &analyse);
    emscripten::function("check", &check);
}
