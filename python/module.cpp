// The compiled part of the Python package terl: one case in, its results as numpy arrays out.
// Everything here runs with the GIL released except building the arrays and a look for Ctrl-C
// a few times a second, so cases evaluated in several Python threads run side by side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef TERL_WITH_BACKCALC
#include "terl/backcalc.hpp"
#endif
#include "terl/case_io.hpp"
#include "terl/checks.hpp"
#include "terl/classic.hpp"
#include "terl/engine.hpp"
#include "terl/error.hpp"
#include "terl/input_error.hpp"

namespace py = pybind11;

namespace {

// A Python error is pending on this thread (KeyboardInterrupt, or the caller's stop): the
// engine's run ends and the error is raised once the GIL is held again.
struct PythonErrorPending {};

// terl._terl.Stopped: a run ended because its caller's stop was set.
PyObject* stopped_error = nullptr;

// The library's errors (terl::Error: bad input, a case that is not JSON, a layered system
// that cannot be solved, a deck the program refuses) become ValueError with the library's words
// and, after them, where the input came from (", file \"case.json\"", as terlfile says it).
// Threads that could not be started, memory and the library's own faults (InternalError)
// keep their exceptions (RuntimeError, MemoryError).
template <class F>
auto input_errors_as_value_error(const std::string& where, F&& f) {
    try {
        return f();
    } catch (const std::system_error&) {
        throw;
    } catch (const terl::InternalError&) {
        throw;
    } catch (const terl::Error& e) {
        throw py::value_error(e.what() + where);
    } catch (const std::runtime_error& e) {
        throw py::value_error(e.what() + where);
    } catch (const std::invalid_argument& e) {  // the JSON reader's own errors, as turned below
        throw py::value_error(e.what() + where);
    } catch (const std::out_of_range& e) {
        throw py::value_error(e.what() + where);
    } catch (const std::domain_error& e) {
        throw py::value_error(e.what() + where);
    }
}

// The library's parse and evaluation; bad input becomes ValueError with terlfile's words
// (the file named as terlfile names it when the case came from a file).
std::vector<terl::PointResult> evaluate_case(const std::string& text, const std::string& file,
                                             double tolerance, unsigned threads,
                                             const terl::ProgressCallback& progress = {}) {
    const std::string where = file.empty() ? "" : ", file \"" + file + "\"";
    const terl::Case c = input_errors_as_value_error(where, [&] {
        try {
            return terl::parse_case(text);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const terl::Error&) {
            throw;
        } catch (const std::logic_error&) {
            throw;
        } catch (const std::runtime_error&) {
            throw;
        } catch (const std::exception& e) {
            // Whatever else the reader lets through (the JSON library's own errors) is about
            // the text.
            throw std::invalid_argument(e.what());
        }
    });
    return input_errors_as_value_error(where, [&] {
        terl::Engine engine(c.layers, {tolerance, threads});
        return engine.evaluate(c.loads, c.points, progress);
    });
}

template <class T, class Row, class Get>
py::array_t<T> column(const std::vector<Row>& results, Get get) {
    py::array_t<T> out(py::ssize_t(results.size()));
    T* data = out.mutable_data();
    for (std::size_t i = 0; i < results.size(); ++i) data[i] = get(results[i]);
    return out;
}

// One array per column of terlfile's CSV file, under the CSV's names.
py::dict result_arrays(const std::vector<terl::PointResult>& r) {
    using R = terl::PointResult;
    py::dict d;
    d["x"] = column<double>(r, [](const R& p) { return p.point.x; });
    d["y"] = column<double>(r, [](const R& p) { return p.point.y; });
    d["z"] = column<double>(r, [](const R& p) { return p.point.z; });
    d["layer"] = column<int>(r, [](const R& p) { return p.layer; });
    d["stress_xx"] = column<double>(r, [](const R& p) { return p.stress.xx; });
    d["stress_yy"] = column<double>(r, [](const R& p) { return p.stress.yy; });
    d["stress_zz"] = column<double>(r, [](const R& p) { return p.stress.zz; });
    d["stress_xy"] = column<double>(r, [](const R& p) { return p.stress.xy; });
    d["stress_xz"] = column<double>(r, [](const R& p) { return p.stress.xz; });
    d["stress_yz"] = column<double>(r, [](const R& p) { return p.stress.yz; });
    d["strain_xx"] = column<double>(r, [](const R& p) { return p.strain.xx; });
    d["strain_yy"] = column<double>(r, [](const R& p) { return p.strain.yy; });
    d["strain_zz"] = column<double>(r, [](const R& p) { return p.strain.zz; });
    d["strain_xy"] = column<double>(r, [](const R& p) { return p.strain.xy; });
    d["strain_xz"] = column<double>(r, [](const R& p) { return p.strain.xz; });
    d["strain_yz"] = column<double>(r, [](const R& p) { return p.strain.yz; });
    d["displacement_x"] = column<double>(r, [](const R& p) { return p.displacement.x; });
    d["displacement_y"] = column<double>(r, [](const R& p) { return p.displacement.y; });
    d["displacement_z"] = column<double>(r, [](const R& p) { return p.displacement.z; });
    d["principal_stress_1"] = column<double>(r, [](const R& p) { return p.principal_stress[0]; });
    d["principal_stress_2"] = column<double>(r, [](const R& p) { return p.principal_stress[1]; });
    d["principal_stress_3"] = column<double>(r, [](const R& p) { return p.principal_stress[2]; });
    return d;
}

// Ctrl-C is seen by the signal handler of the main thread only: the engine's progress
// callback, a few times a second, takes the GIL and runs the pending handlers, and asks the
// caller's stop (an object with is_set(), e.g. a threading.Event) whether to go on. Either
// ends the run with the Python error set (KeyboardInterrupt, or terl._terl.Stopped).
py::dict analyse_text(const std::string& text, const std::string& file, double tolerance,
                      unsigned threads, const py::object& stop) {
    const terl::ProgressCallback check = [&stop](std::size_t, std::size_t) {
        py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) throw PythonErrorPending{};
        if (stop.is_none()) return;
        try {
            if (py::bool_(stop.attr("is_set")())) {
                PyErr_SetString(stopped_error, "stopped by the caller");
                throw PythonErrorPending{};
            }
        } catch (py::error_already_set& e) {
            e.restore();
            throw PythonErrorPending{};
        }
    };
    std::vector<terl::PointResult> results;
    bool pending = false;
    {
        py::gil_scoped_release released;
        try {
            results = evaluate_case(text, file, tolerance, threads, check);
        } catch (const PythonErrorPending&) {
            pending = true;
        }
    }
    if (pending) throw py::error_already_set();
    return result_arrays(results);
}

// The library names the deck as the program does, by its unit and file ("line 3, unit 1,
// file \"TERLOMA.in\""); here it is the path the caller gave, or "the deck" for text.
std::string named_deck(std::string message, const std::string& path) {
    const std::string program_place = ", unit 1, file \"TERLOMA.in\"";
    const std::size_t at = message.find(program_place);
    if (at == std::string::npos) return message;
    return message.replace(at, program_place.size(),
                           path.empty() ? std::string(" of the deck") : ", file \"" + path + "\"");
}

// Warnings point to terlfile's option; here it is the function's argument.
std::string in_python_terms(std::string message) {
    const std::string option = "terlfile --accurate";
    for (std::size_t at = message.find(option); at != std::string::npos; at = message.find(option, at))
        message.replace(at, option.size(), "accurate=True");
    return message;
}

// A classic deck's report rows (terlfile's messages as ValueError) and its warnings.
py::tuple classic_rows(const std::string& deck_text, bool accurate, const std::string& path) {
    using terl::classic::ReportRow;
    std::vector<ReportRow> rows;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release released;
        terl::classic::DeckOptions options;
        options.accurate = accurate;
        options.tolerance = 1e-6;
        try {
            rows = input_errors_as_value_error("", [&] {
                return terl::classic::run_deck(deck_text, &warnings, options);
            });
        } catch (const py::value_error& e) {
            throw py::value_error(named_deck(e.what(), path));
        }
    }
    for (std::string& w : warnings) w = in_python_terms(named_deck(std::move(w), path));
    py::dict d;
    d["Z"] = column<double>(rows, [](const ReportRow& r) { return r.point.z; });
    d["R"] = column<double>(rows, [](const ReportRow& r) { return r.point.x; });
    d["SigmaZ"] = column<double>(rows, [](const ReportRow& r) { return r.response.sigma_z; });
    d["SigmaT"] = column<double>(rows, [](const ReportRow& r) { return r.response.sigma_t; });
    d["SigmaR"] = column<double>(rows, [](const ReportRow& r) { return r.response.sigma_r; });
    d["TaoRZ"] = column<double>(rows, [](const ReportRow& r) { return r.response.tau_rz; });
    d["DispZ"] = column<double>(rows, [](const ReportRow& r) { return r.response.disp_z; });
    d["epZ"] = column<double>(rows, [](const ReportRow& r) { return r.response.eps_z; });
    d["epT"] = column<double>(rows, [](const ReportRow& r) { return r.response.eps_t; });
    d["epR"] = column<double>(rows, [](const ReportRow& r) { return r.response.eps_r; });
    d["below_interface"] = column<bool>(rows, [](const ReportRow& r) { return r.below_interface; });
    return py::make_tuple(d, warnings);
}

// The engine's own check of its options (the tolerance's range), before any case is read.
void check_engine_options(double tolerance, unsigned threads) {
    input_errors_as_value_error("", [&] { terl::check_options({tolerance, threads}); });
}

// For the benchmark: the median time of parsing the case, building an engine and evaluating
// its points, in seconds, without Python in the loop.
double engine_seconds(const std::string& text, double tolerance, int repeats) {
    py::gil_scoped_release released;
    std::vector<double> times;
    for (int i = 0; i < std::max(1, repeats); ++i) {
        const auto start = std::chrono::steady_clock::now();
        evaluate_case(text, "", tolerance, 1);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

#ifdef TERL_WITH_BACKCALC
// A back case read and checked by the library; bad input becomes ValueError with terlback's
// words and the file it came from.
terl::BackCase read_back_case(const std::string& text, const std::string& file) {
    const std::string where = file.empty() ? "" : ", file \"" + file + "\"";
    return input_errors_as_value_error(where, [&] {
        try {
            return terl::parse_back_case(text);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const terl::Error&) {
            throw;
        } catch (const std::exception& e) {
            throw std::invalid_argument(e.what());
        }
    });
}

// The case's drops, layers and sensors; ValueError for a case the library refuses.
py::tuple back_shape(const std::string& text, const std::string& file) {
    terl::BackCase c;
    {
        py::gil_scoped_release released;
        c = read_back_case(text, file);
    }
    return py::make_tuple(c.drops.size(), c.layers.size(), c.sensors.size());
}

template <class T>
py::array_t<T> table(std::size_t rows, std::size_t columns) {
    return py::array_t<T>({py::ssize_t(rows), py::ssize_t(columns)});
}

// Fits the drops [first, first + count) of a back case one after another; their results as
// arrays (one row per drop). Between drops, as analyse_text does between points: Ctrl-C and
// the caller's stop.
py::dict back_fit(const std::string& text, const std::string& file, double tolerance, double noise,
                  std::size_t first, std::size_t count, const py::object& stop) {
    std::vector<terl::BackResult> results;
    std::size_t layers = 0, sensors = 0;
    bool pending = false;
    {
        py::gil_scoped_release released;
        const terl::BackCase c = read_back_case(text, file);
        layers = c.layers.size();
        sensors = c.sensors.size();
        const std::size_t end = std::min(c.drops.size(), first + count);
        terl::BackOptions options;
        options.tolerance = tolerance;
        options.noise = noise;
        options.threads = 1;
        input_errors_as_value_error("", [&] { terl::check_options({tolerance, 1}); });
        // One fitter for the chunk: the engine's work on the structure serves all its drops.
        std::optional<terl::BackFitter> fitter;
        input_errors_as_value_error("", [&] { fitter.emplace(c, options); });
        for (std::size_t d = first; d < end && !pending; ++d) {
            {
                py::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0) {
                    pending = true;
                } else if (!stop.is_none()) {
                    try {
                        if (py::bool_(stop.attr("is_set")())) {
                            PyErr_SetString(stopped_error, "stopped by the caller");
                            pending = true;
                        }
                    } catch (py::error_already_set& e) {
                        e.restore();
                        pending = true;
                    }
                }
            }
            if (pending) break;
            // A structure the engine cannot solve on the way names the drop, as study names a case.
            try {
                results.push_back(input_errors_as_value_error("", [&] { return fitter->fit(c.drops[d]); }));
            } catch (const py::value_error& e) {
                throw py::value_error("drops[" + std::to_string(d) + "]: " + e.what());
            }
        }
    }
    if (pending) throw py::error_already_set();

    const std::size_t n = results.size();
    py::list ids;
    auto E = table<double>(n, layers), low = table<double>(n, layers), high = table<double>(n, layers);
    auto at_bound = table<bool>(n, layers);
    auto residuals = table<double>(n, sensors), computed = table<double>(n, sensors);
    auto rms = column<double>(results, [](const terl::BackResult& r) { return r.rms_percent; });
    auto converged = column<bool>(results, [](const terl::BackResult& r) { return r.converged; });
    auto iterations = column<int>(results, [](const terl::BackResult& r) { return r.iterations; });
    auto e = E.mutable_unchecked<2>(), lo = low.mutable_unchecked<2>(), hi = high.mutable_unchecked<2>();
    auto b = at_bound.mutable_unchecked<2>();
    auto res = residuals.mutable_unchecked<2>(), com = computed.mutable_unchecked<2>();
    for (std::size_t d = 0; d < n; ++d) {
        const terl::BackResult& r = results[d];
        ids.append(py::str(r.id));
        for (std::size_t i = 0; i < layers; ++i) {
            e(d, i) = r.E[i];
            lo(d, i) = r.E_interval[i][0];
            hi(d, i) = r.E_interval[i][1];
            b(d, i) = r.at_bound[i];
        }
        for (std::size_t s = 0; s < sensors; ++s) {
            res(d, s) = r.residuals_um[s];
            com(d, s) = r.computed_um[s];
        }
    }
    py::dict out;
    out["id"] = ids;
    out["E"] = E;
    out["E_low"] = low;
    out["E_high"] = high;
    out["at_bound"] = at_bound;
    out["rms_percent"] = rms;
    out["converged"] = converged;
    out["iterations"] = iterations;
    out["residuals_um"] = residuals;
    out["computed_um"] = computed;
    return out;
}
#endif

}  // namespace

PYBIND11_MODULE(_terl, m) {
    m.doc() = "Compiled core of terl: the accurate layered-elastic engine on JSON case text.";
    stopped_error = PyErr_NewException("terl._terl.Stopped", PyExc_Exception, nullptr);
    if (stopped_error == nullptr) throw py::error_already_set();
    m.add_object("Stopped", py::handle(stopped_error));
    m.def("analyse_text", &analyse_text, py::arg("text"), py::arg("file") = std::string(),
          py::arg("tolerance") = 1e-6, py::arg("threads") = 1u, py::arg("stop") = py::none(),
          "Evaluates a case given as JSON text; a dict of numpy arrays, one per result column.\n"
          "Ctrl-C raises KeyboardInterrupt; stop.is_set() true raises Stopped.");
    m.def("classic_rows", &classic_rows, py::arg("deck_text"), py::arg("accurate"),
          py::arg("path") = std::string(),
          "A classic deck's report rows as a dict of numpy arrays, and the deck's warnings.");
    m.def("check_options", &check_engine_options, py::arg("tolerance"), py::arg("threads") = 1u,
          "ValueError with the engine's message for options it refuses.");
    m.def("engine_seconds", &engine_seconds, py::arg("text"), py::arg("tolerance") = 1e-6,
          py::arg("repeats") = 100, "Median seconds of parse + engine + evaluation in C++ alone.");
#ifdef TERL_WITH_BACKCALC
    m.def("back_shape", &back_shape, py::arg("text"), py::arg("file") = std::string(),
          "(drops, layers, sensors) of a back case given as JSON text; ValueError if refused.");
    m.def("back_fit", &back_fit, py::arg("text"), py::arg("file"), py::arg("tolerance"), py::arg("noise"),
          py::arg("first"), py::arg("count"), py::arg("stop") = py::none(),
          "Fits drops [first, first + count) of a back case; a dict of numpy arrays, a row per drop.\n"
          "Ctrl-C raises KeyboardInterrupt; stop.is_set() true raises Stopped.");
#endif
}
