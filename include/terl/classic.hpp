// The classic layered-elastic evaluation as a library: the single-precision numbers of the
// analysis program for 2 to 5 bonded layers under one uniformly loaded circle, with the rows it
// cannot trust replaced by sound values, as the program does; and whole classic input decks.
//
// Conventions as in the program's report: tension positive, vertical displacement positive
// downward; N, mm, MPa. An Evaluator owns all its work storage and cached values: two
// evaluators on two threads give the same bits as one alone. Nothing here prints or exits;
// errors are thrown as terl::classic::Error with the program's message.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace terl::classic {

struct Layer {
    float modulus = 0.0f;    // E, MPa, > 0
    float poisson = 0.0f;    // Poisson's ratio, -1 < nu <= 0.5
    float thickness = 0.0f;  // mm, > 0; not used for the bottom layer, which goes down without end
};

// A uniform pressure on a circle of the surface, centred at offset 0, given by its force or by
// its radius (exactly one of them; the other stays 0).
struct CircularLoad {
    float force = 0.0f;     // N, > 0; the radius is then sqrt(force / (pi pressure)) as the program forms it
    float pressure = 0.0f;  // MPa, > 0
    float radius = 0.0f;    // mm, > 0: the contact radius itself
};

struct Point {
    float depth = 0.0f;   // mm below the surface, >= 0
    float offset = 0.0f;  // mm from the centre of the load, >= 0
    // The layer to evaluate in, 1 for the top one; 0 for the layer that holds the point (the
    // upper one for a point exactly on an interface; give the lower one's number for the other).
    // A layer that does not hold the depth is refused.
    int layer = 0;
};

// The eight responses of the program's report.
struct Response {
    float sigma_z = 0.0f;  // vertical normal stress, MPa
    float sigma_t = 0.0f;  // tangential normal stress, MPa
    float sigma_r = 0.0f;  // radial normal stress, MPa
    float tau_rz = 0.0f;   // shear stress in the vertical-radial plane, MPa
    float disp_z = 0.0f;   // vertical displacement, mm
    float eps_z = 0.0f;    // vertical strain
    float eps_t = 0.0f;    // tangential strain
    float eps_r = 0.0f;    // radial strain
};

// A refused input or a point that cannot be evaluated soundly: what() is the program's message
// (without "terlfile: "), status() the program's exit status for it (2 unreadable, 3 outside
// what is accepted, 4 a table subscript out of bounds).
class Error : public std::runtime_error {
public:
    Error(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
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
    // them (with the shipped quadrature table), in the order of the points.
    std::vector<Response> evaluate(const std::vector<Layer>& layers, const CircularLoad& load,
                                   const std::vector<Point>& points);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One row of the program's report.
struct ReportRow {
    float depth = 0.0f;            // Z, mm
    float offset = 0.0f;           // R, mm: from the (first) wheel's centre
    bool below_interface = false;  // the second row of a point on an interface ("L")
    Response response;             // a dual wheel's rows combine both wheels (see DeckOptions)
};

// How run_deck evaluates a deck: as the program does by default, or as with --accurate.
struct DeckOptions {
    // false: the classic evaluation with the shipped quadrature table; a dual wheel's rows are
    // the plain sums of both wheels. true: the accurate engine (double precision, bonded
    // interfaces) as terlfile --accurate; a dual wheel's TaoRZ is then the combined shear
    // along the line through the wheels, the other responses the plain sums.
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
// responses in exponent form; an "L" in column 9 for the second row of an interface point).
std::string report_line(const ReportRow& row);

}  // namespace terl::classic
