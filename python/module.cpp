// The compiled part of the Python package terl: one case in, its results as numpy arrays out.
// Everything here runs with the GIL released except building the arrays, so cases evaluated
// in several Python threads run side by side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "terl/case_io.hpp"
#include "terl/classic.hpp"
#include "terl/engine.hpp"
#include "terl/input_error.hpp"

namespace py = pybind11;

namespace {

// The library's parse and evaluation; bad input becomes ValueError with terlfile's words
// (the file named as terlfile names it when the case came from a file).
std::vector<terl::PointResult> evaluate_case(const std::string& text, const std::string& file,
                                             double tolerance, unsigned threads) {
    const std::string where = file.empty() ? "" : ", file \"" + file + "\"";
    try {
        const terl::Case c = terl::parse_case(text);
        terl::Engine engine(c.layers, {tolerance, threads});
        return engine.evaluate(c.circular_loads(), c.points);
    } catch (const terl::CaseSyntaxError& e) {
        throw py::value_error(std::string(e.what()) + where);
    } catch (const terl::InputError& e) {
        throw py::value_error(std::string(e.what()) + where);
    }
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

py::dict analyse_text(const std::string& text, const std::string& file, double tolerance,
                      unsigned threads) {
    std::vector<terl::PointResult> results;
    {
        py::gil_scoped_release released;
        results = evaluate_case(text, file, tolerance, threads);
    }
    return result_arrays(results);
}

// A classic deck's report rows (terlfile's messages as ValueError) and its warnings.
py::tuple classic_rows(const std::string& deck_text, bool accurate) {
    using terl::classic::ReportRow;
    std::vector<ReportRow> rows;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release released;
        terl::classic::DeckOptions options;
        options.accurate = accurate;
        options.tolerance = 1e-6;
        try {
            rows = terl::classic::run_deck(deck_text, &warnings, options);
        } catch (const terl::classic::Error& e) {
            throw py::value_error(e.what());
        }
    }
    py::dict d;
    d["Z"] = column<double>(rows, [](const ReportRow& r) { return double(r.depth); });
    d["R"] = column<double>(rows, [](const ReportRow& r) { return double(r.offset); });
    d["SigmaZ"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.sigma_z); });
    d["SigmaT"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.sigma_t); });
    d["SigmaR"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.sigma_r); });
    d["TaoRZ"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.tau_rz); });
    d["DispZ"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.disp_z); });
    d["epZ"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.eps_z); });
    d["epT"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.eps_t); });
    d["epR"] = column<double>(rows, [](const ReportRow& r) { return double(r.response.eps_r); });
    d["below_interface"] = column<bool>(rows, [](const ReportRow& r) { return r.below_interface; });
    return py::make_tuple(d, warnings);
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

}  // namespace

PYBIND11_MODULE(_terl, m) {
    m.doc() = "Compiled core of terl: the accurate layered-elastic engine on JSON case text.";
    m.def("analyse_text", &analyse_text, py::arg("text"), py::arg("file") = std::string(),
          py::arg("tolerance") = 1e-6, py::arg("threads") = 1u,
          "Evaluates a case given as JSON text; a dict of numpy arrays, one per result column.");
    m.def("classic_rows", &classic_rows, py::arg("deck_text"), py::arg("accurate"),
          "A classic deck's report rows as a dict of numpy arrays, and the deck's warnings.");
    m.def("engine_seconds", &engine_seconds, py::arg("text"), py::arg("tolerance") = 1e-6,
          py::arg("repeats") = 100, "Median seconds of parse + engine + evaluation in C++ alone.");
}
