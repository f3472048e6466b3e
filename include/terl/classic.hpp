// The classic layered-elastic evaluation as a library: the single-precision numbers of the
// analysis program for 2 to 5 bonded layers under one uniformly loaded circle, with the rows it
// cannot trust replaced by sound values, as the program does; and whole classic input decks.
//
// It speaks the library's common words (vocabulary.hpp): terl::Layer, terl::CircularLoad,
// terl::Point in, terl::AxisymmetricResponse out. The program computes in single precision, so
// every value given is rounded to the nearest float first and its checks apply to the rounded
// value; every value returned is a float widened exactly to double (report_line rounds it back
// without change). The radial displacement is not part of the program's report: disp_r is
// the accurate engine's, at the same point (a float only by chance).
//
// Conventions as in the program's report: tension positive, vertical displacement positive
// downward; N, mm, MPa.
//
// Errors: everything refused is thrown as terl::classic::Error (a terl::Error) with the
// program's message (without "terlfile: ") and exit status. Nothing here prints or exits.
//
// Threads: an Evaluator owns all its work storage and cached values and is used by one thread
// at a time (one Evaluator per thread); two evaluators on two threads give the same bits as
// one alone. run_deck and report_line run on the calling thread and share only the shipped
// quadrature table, read once and never changed: any number of threads may call them at once.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terl/error.hpp"
#include "terl/vocabulary.hpp"

namespace terl::classic {

// A refused input or a point that cannot be evaluated soundly: what() is the program's message
// (without "terlfile: "), status() the program's exit status for it (2 unreadable, 3 outside
// what is accepted, 4 a table subscript out of bounds). item(), value() and allowed() are
// given where the refusal names one value (a tolerance, a layer's interface), empty otherwise.
class Error : public terl::Error {
public:
    Error(int status, const std::string& message, std::string item = {}, std::string value = {},
          std::string allowed = {})
        : terl::Error(message, std::move(item), std::move(value), std::move(allowed)), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

class Evaluator {
public:
    Evaluator();
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
    Evaluator(Evaluator&&) noexcept;
    Evaluator& operator=(Evaluator&&) noexcept;

    // The responses of the points under one load, as one single-wheel run of the program gives
    // them (with the shipped quadrature table), in the order of the points: one per point.
    // Layers: 2 to 5, every interface bonded (a frictionless one is refused). Load: by force
    // (the radius then as the program forms it in single precision) or by radius. Point: the
    // depth z, and the distance from the load's centre sqrt((x - load.x)^2 + (y - load.y)^2);
    // layer 0 evaluates in the layer that holds z (the upper one on an interface; give the
    // lower one's number for the other).
    std::vector<AxisymmetricResponse> evaluate(const std::vector<Layer>& layers,
                                               const CircularLoad& load,
                                               const std::vector<Point>& points);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One row of the program's report.
struct ReportRow {
    // z: the depth Z; x: the distance R from the (first) wheel's centre; y 0; layer 0.
    Point point;
    bool below_interface = false;  // the second row of a point on an interface ("L")
    // A dual wheel's rows combine both wheels (see DeckOptions); disp_r, the accurate
    // engine's, is then along the line from the first wheel's centre through the second's.
    AxisymmetricResponse response;
};

// How run_deck evaluates a deck: as the program does by default, or as with --accurate.
struct DeckOptions {
    // false: the classic evaluation with the shipped quadrature table; a dual wheel's rows are
    // the plain sums of both wheels. true: the accurate engine (double precision, bonded
    // interfaces) as terlfile --accurate; a dual wheel's TaoRZ is then the combined shear
    // along the line through the wheels, the other responses the plain sums. The values of
    // the rows are the report's single-precision ones either way.
    bool accurate = false;
    // Accurate only: the requested accuracy relative to each response's scale (terlfile
    // --tolerance), 1e-10 to 1e-2.
    double tolerance = 1e-6;
};

// The rows of the report that the program writes for a deck (the text of an input deck
// "TERLOMA.in"); warnings about likely mistakes go to `warnings` when given. Throws Error
// where the program stops (status 3 for a tolerance outside its range, before the deck is read).
std::vector<ReportRow> run_deck(const std::string& deck_text,
                                std::vector<std::string>* warnings = nullptr,
                                const DeckOptions& options = {});

// The line the program's report shows for a row (104 columns: depth, distance, eight
// responses in exponent form, each rounded to single precision; an "L" in column 9 for the
// second row of an interface point).
std::string report_line(const ReportRow& row);

}  // namespace terl::classic
