/*
 * Computes stresses, strains and displacements at points of a layered elastic half-space under
 * circular loads. Public methods check their input and refuse points out of reach. A Workspace
 * then sums each load's Hankel integrals over the nodes of a ladder, adding the closed-form
 * half-space part in the top layer, and combine turns these responses to Cartesian axes and
 * superposes the loads. Ladders live in Engine::State and outlast a call, while kernels and Bessel
 * rows last as long as their Workspace. Evaluations extend the ladders without a lock, so calls
 * that evaluate on one engine must not overlap; evaluate with several threads builds the ladders
 * first and lets its workers only read them.
 */
#include "terl/engine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <memory_resource>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "bessel.hpp"
#include "disk_integrals.hpp"
#include "engine_state.hpp"
#include "kernel_values.hpp"
#include "principal_stresses.hpp"
#include "terl/checks.hpp"

namespace terl {

namespace {

// A kernel (see below) while it grows panel by panel (see Workspace::kernel).
struct GrowingKernel {
    explicit GrowingKernel(std::pmr::memory_resource* memory) : S(memory), D(memory), F1(memory), T(memory), Wm(memory) {}
    std::pmr::vector<double> S, D, F1, T, Wm;
    // The five arrays have equal length, as Workspace::kernel pushes one value to each per node,
    // so S speaks for all.
    std::size_t size() const { return S.size(); }
    void clear() {
        // Clearing keeps the capacity, so the next kernel grows into the storage of the one
        // before.
        for (std::pmr::vector<double>* v : {&S, &D, &F1, &T, &Wm}) v->clear();
    }
    // Empty, without storage.
    void give_up_storage() {
        // Clearing alone would leave the arrays pointing at arena blocks, and the next push_back
        // after Workspace::trim has released the arena would write into freed memory.
        for (std::pmr::vector<double>* v : {&S, &D, &F1, &T, &Wm}) {
            v->clear();
            v->shrink_to_fit();
        }
    }
};

// Kernels of one depth in one layer at a ladder's nodes (see Workspace::kernel), as kept in a
// workspace's arena: each array of its final length.
struct Kernel {
    // The range constructors allocate each array once at its exact size. The memory is passed on
    // explicitly, since a pmr vector built without it would use the default resource instead of
    // the arena.
    Kernel(const GrowingKernel& k, std::pmr::memory_resource* memory)
        : S(k.S.begin(), k.S.end(), memory), D(k.D.begin(), k.D.end(), memory), F1(k.F1.begin(), k.F1.end(), memory),
          T(k.T.begin(), k.T.end(), memory), Wm(k.Wm.begin(), k.Wm.end(), memory) {}
    std::pmr::vector<double> S, D, F1, T, Wm;
    std::size_t size() const { return S.size(); }
};

// Bessel factors of one distance at a ladder's nodes, each times the node's weight.
struct BesselRow {
    explicit BesselRow(std::pmr::memory_resource* memory) : b0(memory), b1(memory), bh(memory) {}
    std::pmr::vector<double> b0, b1, bh;  // J0(m r), J1(m r), J1(m r) / (m r)
};

// Unit-pressure responses of one load in its own cylindrical axes.
using detail::AxialFields;

}  // namespace

namespace {

// Work storage of one thread: kernels by depth and Bessel rows by distance, kept while they fit.
// Their arrays come from an arena on `upstream`, given up all at once when they are forgotten:
// huge pages for the evaluations of many points, the heap for one point.
class Workspace {
public:
    Workspace(Engine::State& state, bool may_extend, std::pmr::memory_resource* upstream)
        : s_(state), may_extend_(may_extend),
          memory_(upstream == detail::huge_page_memory() ? detail::kFirstArenaBlock : kFirstHeapBlock, upstream) {}

    AxialFields axial(double a, double r, double z, int layer);

private:
    const Kernel& kernel(Ladder& l, double z, int layer);
    const BesselRow& bessel(const Ladder& l, double r, std::size_t size);
    void ensure_panels(Ladder& l, std::size_t panels);
    void account(std::size_t doubles);
    void trim();

    static constexpr std::size_t kFirstHeapBlock = std::size_t(1) << 16;

    Engine::State& s_;
    // False for the workers of a threaded run: other threads are reading the same ladders, so a
    // workspace must not lengthen them.
    bool may_extend_;
    std::pmr::monotonic_buffer_resource memory_;  // before the memories: freed after them
    // A kernel grows panel by panel here (in the arena too), and is copied once its length is
    // known: an arena keeps every block a growing array leaves behind, so only this one grows.
    GrowingKernel growing_{&memory_};
    // Keyed by the ladder's address, which stays put because State keeps ladders in a std::map,
    // and by the exact depth. The layer is part of the key because a depth on an interface has
    // different kernels in the layers above and below.
    std::map<std::tuple<const Ladder*, double, int>, Kernel> kernels_;
    std::map<std::pair<const Ladder*, double>, BesselRow> bessels_;
    // Counted in doubles, not bytes, over the kernels and rows held in the two maps.
    std::size_t stored_ = 0;
};

// Where a workspace's arrays come from for that many evaluations: huge pages for more than
// one; one point's few pages cost less to fault in than a huge page to clear.
std::pmr::memory_resource* work_memory(std::size_t evaluations) {
    return evaluations > 1 ? detail::huge_page_memory() : std::pmr::new_delete_resource();
}

void Workspace::account(std::size_t doubles) { stored_ += doubles; }

// Forgets everything once over budget; called only between evaluations, when no reference
// into the memories is held.
void Workspace::trim() {
    // The budget is tested before an evaluation, so a single one may overshoot it. A kernel of
    // 1000 nodes with one Bessel row of that length counts 5000 + 3000 doubles, or 64000 bytes.
    if (stored_ * sizeof(double) <= s_.options.memory_limit) return;
    // The order matters: the maps and the growing arrays must let go of their storage before
    // release() hands the arena's blocks back.
    kernels_.clear();
    bessels_.clear();
    growing_.give_up_storage();
    memory_.release();
    stored_ = 0;
}

void Workspace::ensure_panels(Ladder& l, std::size_t panels) {
    if (l.panels() >= panels) return;
    // Reaching this means the ladders built ahead in Engine::evaluate were too short. Growing one
    // here would move arrays that other workers are reading, so the run stops with an error
    // instead.
    if (!may_extend_) throw InternalError("quadrature ladder was not built far enough");
    while (l.panels() < panels) s_.add_panel(l);
}

// The layered part of the kernels (the top layer's half-space part taken out), panel by panel,
// until the part still to come is below the tail tolerance.
const Kernel& Workspace::kernel(Ladder& l, double z, int layer) {
    // The same ladder, depth and layer end at the same node, so a stored kernel is complete and
    // never needs lengthening.
    const auto key = std::make_tuple(static_cast<const Ladder*>(&l), z, layer);
    if (auto it = kernels_.find(key); it != kernels_.end()) return it->second;

    const Layer& ly = s_.layers[layer];
    const double nu = ly.nu;
    const bool last = layer + 1 == int(s_.layers.size());
    // Distances of the point below its layer's top face and above its bottom face. In a layer from
    // 100 to 300 mm, z = 150 gives t = 50 and sd = 150.
    const double t = z - s_.top[layer];
    // The last layer's bottom is at infinity, so sd is set to 0 there and only two of the
    // solutions are used, against four in the other layers.
    const double sd = last ? 0.0 : s_.bottom[layer] - z;
    const int solutions = last ? 2 : 4;
    const int offset = detail::LayerSystem::offset(layer);
    // Must agree with axial, which adds the closed-form half-space part back for layer 0 and for
    // no other layer.
    const bool subtract = layer == 0;
    // Finite here, because axial does not ask for kernels when the structure is a single layer.
    const double depth = s_.decay_depth(z, layer);
    const double a = l.radius;

    GrowingKernel& k = growing_;
    k.clear();
    // The loop has no bound of its own: kernel_complete ends it, and check_reach has already
    // refused points that would need too many panels.
    for (std::size_t p = 0;; ++p) {
        ensure_panels(l, p + 1);
        // panel_end holds running node counts: with ends 6 and 12, panel 1 covers nodes 6 to 11.
        const std::size_t begin = p == 0 ? 0 : l.panel_end[p - 1];
        // Restarted for each panel, so the decision to stop rests on the newest panel alone.
        double envelope = 0.0;
        for (std::size_t j = begin; j < l.panel_end[p]; ++j) {
            // Coefficients are stored node by node, l.unknowns to a row; offset moves to this
            // layer's share of the row.
            const double* c = l.coefficients.data() + j * std::size_t(l.unknowns) + offset;
            const detail::KernelValues v = detail::kernel_values(c, solutions, subtract, nu, l.m[j], t, sd);
            k.S.push_back(v.S);
            k.D.push_back(v.D);
            k.F1.push_back(v.F1);
            k.T.push_back(v.T);
            k.Wm.push_back(v.Wm);
            envelope = detail::kernel_envelope(envelope, v, a);
        }
        if (detail::kernel_complete(envelope, l.panel_top[p], depth, a, s_.tail_tolerance, s_.x_cap)) break;
    }
    account(5 * k.size());
    // The temporary is moved into the map, and a moved pmr vector keeps its arena. Map nodes do
    // not move, so the returned reference holds until trim forgets the kernels.
    return kernels_.emplace(key, Kernel(k, &memory_)).first->second;
}

// A row is lengthened when a deeper-reaching kernel needs more nodes, not rebuilt: with 48 nodes
// present and 80 asked for, nodes 48 to 79 are added and 96 doubles accounted. The row may
// therefore be longer than the kernel it is used with. The ladder must already hold size nodes,
// which calling kernel first ensures.
const BesselRow& Workspace::bessel(const Ladder& l, double r, std::size_t size) {
    const auto key = std::make_pair(&l, r);
    auto it = bessels_.find(key);
    if (it == bessels_.end()) it = bessels_.emplace(key, BesselRow(&memory_)).first;
    BesselRow& row = it->second;
    const std::size_t have = row.b0.size();
    if (have >= size) return row;
    for (std::size_t j = have; j < size; ++j) {
        const double w = l.weight[j];
        const double mr = l.m[j] * r;
        // On the axis the factors take their limits J0 = 1, J1 = 0 and J1(x)/x = 1/2, each times
        // the weight, with no Bessel evaluation.
        if (r == 0.0) {
            row.b0.push_back(w);
            row.b1.push_back(0.0);
            row.bh.push_back(0.5 * w);
        } else {
            // In the short series used below 1e-4 the first dropped term is x^4 / 384, under
            // 3e-19, so nothing is lost in double precision.
            const detail::BesselPair b = detail::bessel_j01(mr);
            row.b0.push_back(w * b.j0);
            row.b1.push_back(w * b.j1);
            // J1(x)/x by its series where x is small enough to lose digits in the division.
            const double j1x = mr < 1e-4 ? 0.5 - mr * mr / 16.0 : b.j1 / mr;
            row.bh.push_back(w * j1x);
        }
    }
    account(3 * (size - have));
    return row;
}

// Unit-pressure responses at depth z, distance r from the centre of a load of radius a, in the
// given layer (0-based).
AxialFields Workspace::axial(double a, double r, double z, int layer) {
    // Trimming has to come before kernel and bessel: the references taken below would dangle if
    // the memories were cleared after them.
    trim();
    AxialFields f;
    const double nu = s_.layers[layer].nu;
    const double G = s_.shear_modulus(layer);
    // A single layer is the half-space itself, so the closed form below is the whole answer and no
    // ladder is built.
    if (!(layer == 0 && s_.layers.size() == 1)) {
        Ladder& l = s_.ladder(a, detail::ladder_level(r, a));
        // The kernel comes first, as it extends the ladder and fixes how many nodes the Bessel row
        // must cover.
        const Kernel& k = kernel(l, z, layer);
        const BesselRow& b = bessel(l, r, k.size());
        double iS = 0, iD = 0, iF = 0, iT = 0, iW = 0, iH = 0;
        for (std::size_t j = 0; j < k.size(); ++j) {
            iS += k.S[j] * b.b0[j];
            iD += k.D[j] * b.b0[j];
            iF += k.F1[j] * b.b0[j];
            iW += k.Wm[j] * b.b0[j];
            iT += k.T[j] * b.b1[j];
            iH += k.F1[j] * b.bh[j];
        }
        f.sigma_z = iS;
        f.tau_rz = iT;
        // On the axis b0 is the weight and bh half of it, so iH = iF / 2 and both sigma_r and
        // sigma_t become nu * iD + iF / 2, equal as symmetry demands.
        f.sigma_r = nu * iD + iF - iH;
        f.sigma_t = nu * iD + iH;
        f.u_z = iW / (2.0 * G);
        // iH carries J1(m r) / (m r), so multiplying by r leaves J1(m r) / m without a division by
        // a small m, and gives exactly zero on the axis.
        f.u_r = r * iH / (2.0 * G);
    }
    if (layer == 0) {
        // Puts back the half-space part that kernel left out; with one layer it is added to zeros.
        const detail::DiskIntegrals d = detail::disk_integrals(r, z, a, s_.disk_tolerance);
        const AxialFields h = detail::half_space_fields(d, nu, G);
        f.sigma_z += h.sigma_z;
        f.sigma_r += h.sigma_r;
        f.sigma_t += h.sigma_t;
        f.tau_rz += h.tau_rz;
        f.u_z += h.u_z;
        f.u_r += h.u_r;
    }
    return f;
}

// Hooke's law for an isotropic layer: a lone s.xx = 1 gives xx = (1 + nu) / E - nu / E = 1 / E and
// yy = -nu / E. Shear strains are tensor components, half the engineering shear angles.
Tensor strain_of(const Tensor& s, const Layer& l) {
    const double trace = s.xx + s.yy + s.zz;
    const double k = (1.0 + l.nu) / l.E;
    const double v = l.nu / l.E;
    return {k * s.xx - v * trace, k * s.yy - v * trace, k * s.zz - v * trace,
            k * s.xy,             k * s.xz,             k * s.yz};
}

// Takes a 0-based layer and reports it 1-based. The loads must come through by_radius, since
// load.radius is read directly.
PointResult combine(Workspace& w, const Engine::State& s, const std::vector<CircularLoad>& loads,
                    const Point& p, int layer) {
    PointResult out;
    out.point = p;
    out.layer = layer + 1;
    Tensor& t = out.stress;
    Vector3& u = out.displacement;
    for (const CircularLoad& load : loads) {
        const double dx = p.x - load.x;
        const double dy = p.y - load.y;
        const double r = std::hypot(dx, dy);
        // At the load's centre the radial direction is undefined; the x axis is taken, and by
        // symmetry any other direction would give the same result.
        const double c = r > 0.0 ? dx / r : 1.0;
        const double sn = r > 0.0 ? dy / r : 0.0;
        const AxialFields f = w.axial(load.radius, r, p.z, layer);
        const double q = load.pressure;
        // Rotation from radial and tangential axes to x and y. For dx = 3 and dy = 4, c = 0.6 and
        // sn = 0.8, so xx takes 0.36 sigma_r + 0.64 sigma_t and xy takes 0.48 (sigma_r - sigma_t).
        t.xx += q * (f.sigma_r * c * c + f.sigma_t * sn * sn);
        t.yy += q * (f.sigma_r * sn * sn + f.sigma_t * c * c);
        t.zz += q * f.sigma_z;
        t.xy += q * (f.sigma_r - f.sigma_t) * c * sn;
        t.xz += q * f.tau_rz * c;
        t.yz += q * f.tau_rz * sn;
        u.x += q * f.u_r * c;
        u.y += q * f.u_r * sn;
        u.z += q * f.u_z;
    }
    out.strain = strain_of(t, s.layers[layer]);
    // Principal values do not add up over loads, so they are taken from the summed stress after
    // the loop.
    out.principal_stress = detail::principal_values(t);
    return out;
}

}  // namespace

Engine::Engine(std::vector<Layer> layers, EngineOptions options) {
    // Checks come before State is built, because its constructor already solves for depths and
    // tolerances from these values.
    check_layers(layers);
    check_options(options);
    state_ = std::make_unique<State>(std::move(layers), options);
}

// Defaulted here rather than in the class, because destroying the owned State needs its full
// definition. A moved-from engine has no State, so its other methods must not be called.
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

const std::vector<Layer>& Engine::layers() const noexcept { return state_->layers; }
const EngineOptions& Engine::options() const noexcept { return state_->options; }

// Both faces count as inside, so a depth on an interface belongs to two layers: with thicknesses
// 100 and 200 over a last layer, z = 100 gives 1 and 2. Numbers are 1-based and run downwards; a
// negative z finds none.
std::vector<int> Engine::layers_at(double z) const {
    std::vector<int> found;
    for (std::size_t i = 0; i < state_->layers.size(); ++i)
        if (z >= state_->top[i] && z <= state_->bottom[i]) found.push_back(int(i) + 1);
    return found;
}

namespace {

// On an interface the layer above and the one below are both accepted.
void check_layer_choice(const Engine& e, double z, int layer) {
    const std::vector<int> at = e.layers_at(z);
    if (std::find(at.begin(), at.end(), layer) == at.end())
        throw InputError("layer", std::to_string(layer),
                         "the layers whose extent holds z = " + number_text(z));
}

// The last word on results: a value that is not finite is refused, never handed on. item
// names the result's point; it is asked for only when one is refused.
template <class Item>
void check_finite(const PointResult& r, const Item& item) {
    const std::pair<const char*, double> values[] = {
        {"stress xx", r.stress.xx}, {"stress yy", r.stress.yy}, {"stress zz", r.stress.zz},
        {"stress xy", r.stress.xy}, {"stress xz", r.stress.xz}, {"stress yz", r.stress.yz},
        {"strain xx", r.strain.xx}, {"strain yy", r.strain.yy}, {"strain zz", r.strain.zz},
        {"strain xy", r.strain.xy}, {"strain xz", r.strain.xz}, {"strain yz", r.strain.yz},
        {"displacement x", r.displacement.x}, {"displacement y", r.displacement.y},
        {"displacement z", r.displacement.z}, {"principal stress 1", r.principal_stress[0]},
        {"principal stress 2", r.principal_stress[1]}, {"principal stress 3", r.principal_stress[2]}};
    for (const auto& [name, value] : values) {
        if (std::isfinite(value)) continue;
        const std::string named = item();
        throw NotFiniteResult(named, number_text(value), "finite results",
                              named + " cannot be evaluated in layer " + std::to_string(r.layer) + ": its " + name +
                                  " comes out as " + number_text(value) +
                                  "; the case's values lie beyond what double precision can compute");
    }
}

// The loads (checked) each given by its radius: what the integration works with.
std::vector<CircularLoad> by_radius(const std::vector<CircularLoad>& loads) {
    std::vector<CircularLoad> out;
    out.reserve(loads.size());
    // contact_radius() is worked out once per load here; check_reach and combine then read the
    // radius field alone.
    for (const CircularLoad& l : loads) out.push_back(CircularLoad::from_radius(l.x, l.y, l.contact_radius(), l.pressure));
    return out;
}

// A limit shown to three significant digits, rounded towards what is allowed.
std::string rounded_down(double x) {
    // Written as a negation so that NaN is caught along with zero and negatives, before the
    // logarithm.
    if (!(x > 0.0)) return "0";
    // The unit is the place of the third significant digit: 12345 gives 100, floors to 12300 and
    // prints as 1.23e+04. Rounding to nearest could state a limit that is itself refused.
    const double unit = std::pow(10.0, std::floor(std::log10(x)) - 2.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", std::floor(x / unit) * unit);
    return text;
}

}  // namespace

void detail::check_reach(const Engine::State& s, const std::vector<CircularLoad>& loads, const Point& p,
                         int layer, const std::string& item) {
    // Layer numbers are 1-based in this function's arguments and 0-based in State.
    const double depth = s.decay_depth(p.z, layer - 1);
    for (std::size_t j = 0; j < loads.size(); ++j) {
        const double r = std::hypot(p.x - loads[j].x, p.y - loads[j].y);
        // The limit goes by whole ladder levels. If the widest load allowed is 10 times a radius
        // of 150 mm, the level is floor(log2 10) = 3 and the limit (8 - 1) * 150 = 1050 mm. Where
        // no ladder is needed it is infinite and every distance passes.
        const double farthest = s.farthest_distance(loads[j].radius, depth);
        if (r <= farthest) continue;
        const std::string load = loads.size() == 1 ? "the load" : "loads[" + std::to_string(j) + "]";
        // How far a point's integrals reach depends on its depth, in the top layer on the
        // layer's thickness (its image in the bottom face).
        const std::string where = layer == 1 ? " in the top layer, " + number_text(s.layers[0].thickness) + " mm thick"
                                             : " at depth " + number_text(p.z) + " mm in layer " + std::to_string(layer);
        // farthest_distance answers -1 when the load is too wide even on the axis, so no distance
        // can pass and the message must name the radius instead.
        if (farthest < 0.0) {
            // Even on the axis: the load is too wide for how fast this point's integrals decay.
            const std::string allowed = "a radius of at most " + rounded_down(s.widest_load(depth)) + " mm";
            throw InputError(item, number_text(loads[j].radius), allowed,
                             item + " cannot be integrated" + where + ": the radius of " + load + " (" +
                                 number_text(loads[j].radius) + " mm) is too large for the integration there; " + allowed);
        }
        const std::string allowed = "at most " + rounded_down(farthest) + " mm";
        throw InputError(item, number_text(r), allowed,
                         item + " lies too far from the centre of " + load + " (" + number_text(r) +
                             " mm) for the integration" + where + ": " + allowed);
    }
}


PointResult Engine::evaluate_in_layer(const std::vector<CircularLoad>& given_loads, const Point& point,
                                      int layer) {
    check_loads(given_loads);
    const std::vector<CircularLoad> loads = by_radius(given_loads);
    check_points({point});
    check_layer_choice(*this, point.z, layer);
    detail::check_reach(*state_, loads, point, layer, "point");
    // The kernels go with this workspace, but ladder panels added on the way stay in State and
    // serve later calls.
    Workspace w(*state_, true, work_memory(1));
    PointResult out = combine(w, *state_, loads, point, layer - 1);
    check_finite(out, [] { return std::string("point"); });
    return out;
}

namespace {

AxisymmetricResponse response_of(const AxialFields& f, const Layer& l, double pressure) {
    AxisymmetricResponse out;
    out.sigma_z = pressure * f.sigma_z;
    out.sigma_t = pressure * f.sigma_t;
    out.sigma_r = pressure * f.sigma_r;
    out.tau_rz = pressure * f.tau_rz;
    out.disp_z = pressure * f.u_z;
    out.disp_r = pressure * f.u_r;
    const double sum = out.sigma_z + out.sigma_t + out.sigma_r;
    // The same law as strain_of, with sum as the trace. Equal stresses of -1 give a sum of -3 and
    // strains of -(1 - 2 nu) / E.
    out.eps_z = ((1.0 + l.nu) * out.sigma_z - l.nu * sum) / l.E;
    out.eps_t = ((1.0 + l.nu) * out.sigma_t - l.nu * sum) / l.E;
    out.eps_r = ((1.0 + l.nu) * out.sigma_r - l.nu * sum) / l.E;
    const std::pair<const char*, double> values[] = {
        {"sigma z", out.sigma_z}, {"sigma t", out.sigma_t}, {"sigma r", out.sigma_r}, {"tau rz", out.tau_rz},
        {"displacement z", out.disp_z}, {"displacement r", out.disp_r}, {"eps z", out.eps_z},
        {"eps t", out.eps_t}, {"eps r", out.eps_r}};
    for (const auto& [name, value] : values) {
        if (std::isfinite(value)) continue;
        throw NotFiniteResult("point", number_text(value), "finite results",
                              std::string("point cannot be evaluated: its ") + name + " comes out as " +
                                  number_text(value) +
                                  "; the case's values lie beyond what double precision can compute");
    }
    return out;
}

void check_axisymmetric_point(const Engine& e, const Engine::State& s, double radius, double pressure,
                              const Engine::AxisymmetricPoint& p, const std::string& item) {
    // The negated form refuses NaN as well as negative and infinite values.
    if (!(std::isfinite(p.z) && p.z >= 0.0)) throw InputError(item + ".z", number_text(p.z), "z >= 0");
    if (!(std::isfinite(p.r) && p.r >= 0.0)) throw InputError(item + ".r", number_text(p.r), "r >= 0");
    const std::vector<int> at = e.layers_at(p.z);
    if (std::find(at.begin(), at.end(), p.layer) == at.end())
        throw InputError(item + ".layer", std::to_string(p.layer),
                         "the layers whose extent holds z = " + number_text(p.z));
    // The load sits at the origin and the point on the x axis, so the distance check_reach
    // measures is p.r itself.
    detail::check_reach(s, {CircularLoad{0.0, 0.0, radius, pressure}}, Point{p.r, 0.0, p.z}, p.layer, item);
}

}  // namespace

AxisymmetricResponse Engine::axisymmetric(double radius, double pressure, double z, double r,
                                          int layer) {
    check_loads({CircularLoad{0.0, 0.0, radius, pressure}});
    check_points({Point{r, 0.0, z}});
    // As an x coordinate r could be negative, as a distance it cannot, hence a test besides that
    // of the point.
    if (!(r >= 0.0)) throw InputError("r", number_text(r), "r >= 0");
    check_layer_choice(*this, z, layer);
    detail::check_reach(*state_, {CircularLoad{0.0, 0.0, radius, pressure}}, Point{r, 0.0, z}, layer, "point");
    Workspace w(*state_, true, work_memory(1));
    return response_of(w.axial(radius, r, z, layer - 1), state_->layers[layer - 1], pressure);
}

void Engine::check_axisymmetric(double radius, double pressure, const std::vector<AxisymmetricPoint>& points) const {
    check_loads({CircularLoad{0.0, 0.0, radius, pressure}});
    for (std::size_t i = 0; i < points.size(); ++i)
        check_axisymmetric_point(*this, *state_, radius, pressure, points[i], "points[" + std::to_string(i) + "]");
}

std::vector<AxisymmetricResponse> Engine::axisymmetric(double radius, double pressure,
                                                       const std::vector<AxisymmetricPoint>& points) {
    // All points are checked before the first integration, so a bad one late in the list costs no
    // work.
    check_axisymmetric(radius, pressure, points);
    // One workspace serves all the points: those at the same depth and layer can share a kernel,
    // those at the same distance a Bessel row.
    Workspace w(*state_, true, work_memory(points.size()));
    std::vector<AxisymmetricResponse> out;
    out.reserve(points.size());
    for (const AxisymmetricPoint& p : points)
        out.push_back(response_of(w.axial(radius, p.r, p.z, p.layer - 1), state_->layers[p.layer - 1], pressure));
    return out;
}

// Results follow the order of the points, and within a point the layers from the top down. A point
// on an interface with no layer chosen yields two results, so three points with one of them on an
// interface give four.
std::vector<PointResult> Engine::evaluate(const std::vector<CircularLoad>& given_loads,
                                          const std::vector<Point>& points,
                                          const ProgressCallback& progress) {
    check_loads(given_loads);
    check_points(points);
    const std::vector<CircularLoad> loads = by_radius(given_loads);
    State& s = *state_;

    // Every (point, layer) evaluation, in output order.
    struct Task {
        std::size_t point;
        int layer;
    };
    std::vector<Task> tasks;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::vector<int> at = layers_at(points[i].z);
        // Zero stands for every layer that holds the point's depth.
        const int chosen = points[i].layer;
        if (chosen != 0 && std::find(at.begin(), at.end(), chosen) == at.end())
            throw InputError("points[" + std::to_string(i) + "].layer", std::to_string(chosen),
                             "the layers whose extent holds z = " + number_text(points[i].z));
        for (int layer : at) {
            if (chosen != 0 && layer != chosen) continue;
            detail::check_reach(s, loads, points[i], layer, "points[" + std::to_string(i) + "]");
            tasks.push_back({i, layer - 1});
        }
    }
    // Sized up front, so each worker writes to its own elements without a lock and nothing is
    // reallocated.
    std::vector<PointResult> results(tasks.size());
    // Run once all results are in, so the value reported is the first in output order, however the
    // threads were scheduled.
    const auto check_all_finite = [&] {
        for (std::size_t i = 0; i < tasks.size(); ++i)
            check_finite(results[i], [&] { return "points[" + std::to_string(tasks[i].point) + "]"; });
    };

    unsigned threads = s.options.threads == 0 ? std::thread::hardware_concurrency() : s.options.threads;
    // hardware_concurrency may return 0, which the lower bound turns into 1. The upper bound
    // avoids idle threads: 16 cores and 3 points give 3.
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(points.size())));

    if (threads == 1) {
        // A lone thread may extend ladders as it goes, so it skips the advance build.
        Workspace w(s, true, work_memory(tasks.size()));
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            results[i] = combine(w, s, loads, points[tasks[i].point], tasks[i].layer);
            // Reports after every 64 tasks and after the last: 100 tasks give calls at 64 and 100.
            if (progress && (i % 64 == 63 || i + 1 == tasks.size())) progress(i + 1, tasks.size());
        }
        check_all_finite();
        return results;
    }

    // Build the ladders the workers will read as far as any of them can go, then share them
    // read-only.
    for (const Task& t : tasks) {
        const Point& p = points[t.point];
        const double depth = s.decay_depth(p.z, t.layer);
        if (!std::isfinite(depth)) continue;
        for (const CircularLoad& load : loads) {
            const double r = std::hypot(p.x - load.x, p.y - load.y);
            // Radius and level are found just as in axial, so each ladder a worker looks up
            // already exists. A missing one would be inserted into the shared map while others
            // read it.
            Ladder& l = s.ladder(load.radius, detail::ladder_level(r, load.radius));
            // The reach x_cap / depth with one per cent and one step to spare. A tolerance of 1e-6
            // gives x_cap = 40 + 27.6 = 67.6, so at a depth scale of 500 mm the ladder must pass
            // about 0.137 per mm plus a step.
            const double m_target = 1.01 * s.x_cap / depth + l.step;
            while (l.panel_top.empty() || l.panel_top.back() < m_target) s.add_panel(l);
        }
    }

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    constexpr std::size_t kChunk = 16;
    auto worker = [&] {
        // Each worker has its own kernels and rows, so memory_limit applies per thread and not to
        // the run as a whole.
        Workspace w(s, false, work_memory(tasks.size()));
        try {
            for (;;) {
                // Each fetch_add hands out a distinct range: 40 tasks go as 0 to 15, 16 to 31 and
                // 32 to 39. Later calls run past the end and stop their worker.
                const std::size_t begin = next.fetch_add(kChunk);
                if (begin >= tasks.size() || failed.load()) break;
                const std::size_t end = std::min(tasks.size(), begin + kChunk);
                for (std::size_t i = begin; i < end; ++i)
                    results[i] = combine(w, s, loads, points[tasks[i].point], tasks[i].layer);
                done.fetch_add(end - begin);
            }
        } catch (...) {
            // The exchange lets only the first failure be stored; it is read after the joins, so
            // the pointer itself needs no lock.
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
    // The callback runs on the calling thread, which polls the counter while the workers compute.
    if (progress) {
        try {
            while (done.load() < tasks.size() && !failed.load()) {
                progress(done.load(), tasks.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        } catch (...) {
            // The caller stops the run: the workers end after the points they hold.
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    }
    // The threads must be joined even when the callback threw, since destroying a joinable
    // std::thread ends the program; that is why its exception is stored above and rethrown only
    // below.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    check_all_finite();
    // The polling loop can end without having reported the full count, so the final call is made
    // here, after the results have passed the check.
    if (progress) progress(tasks.size(), tasks.size());
    return results;
}

}  // namespace terl
