#pragma once
// Cache of the layer constants and Bessel values already computed in this run. Every point
// meets the same quadrature points m when it has the same radial offset (the Gauss table and
// the offset fix them), so points at other depths on the same offset, both evaluations of an
// interface point and both wheels of a point midway between them need the same constants.
// A remembered value is the value the routine returned for the same arguments, so results are
// exactly those of a fresh computation. Fixed storage; an entry is overwritten when another
// argument needs its slot.

#include <cstdint>
#include <memory>

#include "solver_tables.hpp"

namespace terl::classic {

struct LayerConstantsAtM {
    float A[kSolverLayers];
    float B[kSolverLayers];
    float C[kSolverLayers];
    float D[kSolverLayers];
};

// One cache: an evaluator owns one, so evaluators on different threads share nothing.
class ValueCache {
public:
    ValueCache();
    ~ValueCache();
    ValueCache(const ValueCache&) = delete;
    ValueCache& operator=(const ValueCache&) = delete;

    // Makes the cached layer constants belong to this layer table and contact radius:
    // anything cached for other values is forgotten.
    void use_layer_table(const int& NL, const LayerTable& E, const LayerTable& PR,
                         const LayerTable& H, const float& RADIUS, const int& BOND);

    // The constants of every layer at m for the layer table of the last use_layer_table call,
    // computed (fast solve) when not cached.
    const LayerConstantsAtM& layer_constants_at(const float& m);

    // Computes and caches the constants at those of m[0 .. count-1] not cached yet, eight at
    // a time where eight in a row lie close together and the processor allows, otherwise two
    // at a time, so that layer_constants_at then finds them all (all but those past the
    // capacity of the cache, which are computed when asked for). Values in increasing order
    // make the most of the eights.
    void cache_layer_constants(const float* m, int count);

    // Makes room for count more Bessel values, starting the cache of them again empty if it
    // has not: values cached in several calls are then all there together.
    void make_room_for_bessel_values(int count);

    // J0(x) (order 0) or J1(x) (order 1), as BESS gives it, computed when not cached.
    float bessel_at(const float& x, const int& order);

    // Computes and caches J0 or J1 at those of x[0 .. count-1] not cached yet, eight at a
    // time, so that bessel_at then finds them all (all but those past the capacity of the
    // cache, which are computed when asked for).
    void cache_bessel_values(const float* x, int count, int order);

    // How many times the cache of layer constants or that of Bessel values has started again
    // empty (for a new layer table, when full, or told to forget): anything cached before may
    // be gone since.
    std::uint64_t clears() const;

    // How many layer constants and Bessel values are cached now.
    int layer_constants_cached() const;
    int bessel_values_cached() const;

    // Forgets everything (for measurements of the cost without cached values).
    void forget();

    // Forgets everything and gives its storage back for other work; it is made again when
    // next needed.
    void release_storage();

private:
    struct State;
    State& state();  // made when missing
    std::unique_ptr<State> state_;
    std::uint64_t released_clears_ = 0;  // clears() when the storage was last given back
};

}  // namespace terl::classic
