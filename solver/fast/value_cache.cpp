#include "value_cache.hpp"

#include <bit>
#include <cstring>  // memcmp
#include <memory>

#include "BESS.hpp"
#include "fast_ABCD.hpp"
#include "fast_BESS.hpp"
#include "kernels/huge_page_memory.hpp"

namespace terl::classic {

namespace {

// Cached values sit one after another in a pool (so a run touches only the memory it
// fills), found through a hash index of pool positions. A full pool starts again empty.
// Every page touched costs a page fault the first time, and a short run is dominated by
// them, so the index is as small as it can be: 16 bits a place, and only as many places in
// use as twice the values cached (it doubles when half full).
constexpr int kFewestIndexBits = 10;
constexpr int kMostIndexBits = 15;
constexpr std::uint32_t kPoolSize = std::uint32_t{1} << (kMostIndexBits - 1);
// How far after a recent find the next value is looked for (the two passes' points lie
// merged in the pool, a few of one pass between two of the other).
constexpr std::uint32_t kNear = 3;

// Open addressing over the index: 0 is an empty place, otherwise pool position + 1. Entry
// has key(), the hash key of its arguments.
template <typename Entry>
struct Pool {
    // Only the places in use start empty; the rest of the index and the pool are left
    // untouched (a constructor of its own, so that nothing zeroes them all).
    Pool() { std::memset(index, 0, places() * sizeof index[0]); }

    std::uint16_t index[std::size_t{1} << kMostIndexBits];
    Entry pool[kPoolSize];
    int bits = kFewestIndexBits;  // the places in use: the first 2^bits
    std::uint32_t used = 0;
    std::uint64_t clears = 0;  // how many times it has started again empty

    std::uint32_t places() const { return std::uint32_t{1} << bits; }

    // Keeps the places in use: their pages are there already.
    void clear() {
        std::memset(index, 0, places() * sizeof index[0]);
        used = 0;
        ++clears;
    }

    // The first place to look for key: Fibonacci hashing spreads neighbouring floats.
    std::uint32_t home(std::uint32_t key) const { return (key * 2654435769u) >> (32 - bits); }

    // The entry for key, or nullptr with place set to where a new one goes.
    template <typename Same>
    Entry* find(std::uint32_t key, Same same, std::uint32_t& place) {
        place = home(key);
        while (index[place] != 0) {
            Entry& entry = pool[index[place] - 1];
            if (same(entry)) return &entry;
            place = (place + 1) & (places() - 1);
        }
        return nullptr;
    }

    // Twice the places, every entry placed anew.
    void grow() {
        ++bits;
        std::memset(index, 0, places() * sizeof index[0]);
        for (std::uint32_t i = 0; i < used; ++i) {
            std::uint32_t place = home(pool[i].key());
            while (index[place] != 0) place = (place + 1) & (places() - 1);
            index[place] = static_cast<std::uint16_t>(i + 1);
        }
    }

    Entry& add(std::uint32_t& place, std::uint32_t key, auto same) {
        if (used == kPoolSize) {
            clear();
            find(key, same, place);
        } else if (2 * (used + 1) > places() && bits < kMostIndexBits) {
            grow();
            find(key, same, place);
        }
        index[place] = static_cast<std::uint16_t>(++used);
        return pool[used - 1];
    }

    // An entry in use a few places after one of the recent ones that is the one sought, or
    // nullptr.
    // The passes ask for their values in about the order they were cached, so the next one
    // usually sits there: found without a probe of the index, a cache miss of its own.
    template <int kRecent, typename Same>
    Entry* near(std::uint32_t (&recent)[kRecent], Same same) {
        for (int i = 0; i < kRecent; ++i) {
            for (std::uint32_t at = recent[i] + 1; at <= recent[i] + kNear && at < used; ++at) {
                if (!same(pool[at])) continue;
                remember(recent, at, i);
                return &pool[at];
            }
        }
        return nullptr;
    }

    // The position found last first in recent, in place of slot `replaced`.
    template <int kRecent>
    static void remember(std::uint32_t (&recent)[kRecent], std::uint32_t at, int replaced) {
        for (int i = replaced; i > 0; --i) recent[i] = recent[i - 1];
        recent[0] = at;
    }

    // The entry for key, or a new one for the caller to fill, with added set.
    template <typename Same>
    Entry& find_or_add(std::uint32_t key, Same same, bool& added) {
        std::uint32_t place = 0;
        Entry* const found = find(key, same, place);
        added = found == nullptr;
        return added ? add(place, key, same) : *found;
    }
};

struct ConstantsEntry {
    std::uint32_t m_bits;
    LayerConstantsAtM constants;

    std::uint32_t key() const { return m_bits; }
};

struct BesselEntry {
    std::uint32_t x_bits;
    int order;
    float value;

    static std::uint32_t key_of(std::uint32_t x_bits, int order) {
        return x_bits ^ std::uint32_t(order) * 0x9e3779b9u;
    }
    std::uint32_t key() const { return key_of(x_bits, order); }
};

// The layer table the cached constants belong to.
struct LayerKey {
    int nl = 0;
    int bond = 0;
    float e[kSolverLayers] = {};
    float pr[kSolverLayers] = {};
    float h[kSolverLayers] = {};
    float radius = 0.0f;
};

}  // namespace

// Everything a cache holds.
struct ValueCache::State {
    State() {}  // user-provided: creating one does not zero the pools' pages

    // On a huge page where the system gives them on request: the pools fill page by page, and
    // the first touch of each small page is a fault that costs a short run dearly. Given back,
    // the page serves the next user of huge_page_memory() (the engine's check, the next cache).
    static void* operator new(std::size_t size) {
        return detail::huge_page_memory()->allocate(size, detail::kHugePage);
    }
    static void operator delete(void* p, std::size_t size) {
        detail::huge_page_memory()->deallocate(p, size, detail::kHugePage);
    }

    Pool<ConstantsEntry> constants_pool;
    Pool<BesselEntry> bessel_pool;
    // Where values were found last: constants; J0 values; J1 values (at m and at rho m, two
    // sequences that the second pass asks for in turn).
    std::uint32_t recent_constants[1] = {};
    std::uint32_t recent_j0[1] = {};
    std::uint32_t recent_j1[2] = {};
    LayerKey current;
    LayerTable key_pr{"PR"}, key_e{"E"}, key_h{"H"};  // the current table, as ABCD reads it
};

ValueCache::ValueCache() : state_(std::make_unique<State>()) {}

ValueCache::State& ValueCache::state() {
    if (!state_) state_ = std::make_unique<State>();
    return *state_;
}

void ValueCache::release_storage() {
    released_clears_ = clears() + 1;  // whatever was cached is gone
    state_.reset();
}
ValueCache::~ValueCache() = default;

void ValueCache::use_layer_table(const int& NL, const LayerTable& E, const LayerTable& PR,
                                 const LayerTable& H, const float& RADIUS, const int& BOND) {
    State& c = state();
    LayerKey key;
    key.nl = NL;
    key.bond = BOND;
    const int layers = NL < kSolverLayers ? NL : kSolverLayers;
    for (int i = 1; i <= layers; ++i) {
        key.e[i - 1] = E(i);
        key.pr[i - 1] = PR(i);
        if (i < NL) key.h[i - 1] = H(i);
    }
    key.radius = RADIUS;
    // Bit patterns, not values: 0 and -0 differ, and a NaN is never equal to itself.
    if (std::memcmp(&key, &c.current, sizeof key) == 0) return;
    c.current = key;
    for (int i = 1; i <= kLayerCapacity; ++i) {
        c.key_e(i) = E(i);
        c.key_pr(i) = PR(i);
        c.key_h(i) = H(i);
    }
    c.constants_pool.clear();
}

namespace {

// The cached entry for m, or a new one (without its constants) with added set.
ConstantsEntry& constants_entry(Pool<ConstantsEntry>& constants_pool, float m, bool& added) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(m);
    const auto same = [bits](const ConstantsEntry& entry) { return entry.m_bits == bits; };
    ConstantsEntry& entry = constants_pool.find_or_add(bits, same, added);
    if (added) entry.m_bits = bits;
    return entry;
}

}  // namespace

const LayerConstantsAtM& ValueCache::layer_constants_at(const float& m) {
    State& c = state();
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(m);
    const auto same = [bits](const ConstantsEntry& entry) { return entry.m_bits == bits; };
    if (ConstantsEntry* near = c.constants_pool.near(c.recent_constants, same)) return near->constants;
    bool added;
    ConstantsEntry& entry = constants_entry(c.constants_pool, m, added);
    if (added) {
        fast_ABCD(m, c.key_pr, c.key_e, c.current.nl, c.key_h, c.current.radius, entry.constants,
                  c.current.bond);
    }
    c.recent_constants[0] = std::uint32_t(&entry - c.constants_pool.pool);
    return entry.constants;
}

namespace {

// Whether eight values of m are close enough to one another (relatively) for their systems to
// take the same pivots: where m is small, the order of the pivots changes within a
// quadrature interval, and a batch would break up at a cost.
bool similar(ConstantsEntry* const* entries) {
    constexpr float kMostApart = 1.25f;
    float lowest = std::bit_cast<float>(entries[0]->m_bits);
    float highest = lowest;
    for (int k = 1; k < kBatchSystems; ++k) {
        const float m = std::bit_cast<float>(entries[k]->m_bits);
        lowest = m < lowest ? m : lowest;
        highest = m > highest ? m : highest;
    }
    return lowest > 0.0f && highest <= kMostApart * lowest;
}

// Computes the constants of the entries, eight at a time where eight in a row lie close
// together and the processor allows, otherwise two at a time. Unless last, stops short of
// the final seven or fewer, which may yet be eight with the entries that follow; returns
// how many it computed.
int compute_constants(const LayerKey& current, const LayerTable& key_pr, const LayerTable& key_e,
                      const LayerTable& key_h, ConstantsEntry* const* pending, int n_pending,
                      bool last) {
    int i = 0;
    while (i < n_pending && (last || i + kBatchSystems <= n_pending)) {
        if (fast_ABCD_eight_available() && i + kBatchSystems <= n_pending && similar(pending + i)) {
            float ms[kBatchSystems];
            LayerConstantsAtM* outs[kBatchSystems];
            for (int k = 0; k < kBatchSystems; ++k) {
                ms[k] = std::bit_cast<float>(pending[i + k]->m_bits);
                outs[k] = &pending[i + k]->constants;
            }
            fast_ABCD_eight(ms, key_pr, key_e, current.nl, key_h, current.radius, outs, current.bond);
            i += kBatchSystems;
        } else if (i + 1 < n_pending) {
            ConstantsEntry& first = *pending[i];
            ConstantsEntry& second = *pending[i + 1];
            fast_ABCD_two(std::bit_cast<float>(first.m_bits), std::bit_cast<float>(second.m_bits),
                          key_pr, key_e, current.nl, key_h, current.radius, first.constants,
                          second.constants, current.bond);
            i += 2;
        } else {
            ConstantsEntry& one = *pending[i];
            fast_ABCD(std::bit_cast<float>(one.m_bits), key_pr, key_e, current.nl, key_h,
                      current.radius, one.constants, current.bond);
            i += 1;
        }
    }
    return i;
}

}  // namespace

void ValueCache::cache_layer_constants(const float* m, int count) {
    State& c = state();
    Pool<ConstantsEntry>& constants_pool = c.constants_pool;
    // Room for all of them first: a full pool starts again empty, which must not happen
    // between computing a value and its use.
    if (count > int(kPoolSize)) count = int(kPoolSize);  // the rest is computed when asked for
    if (constants_pool.used + std::uint32_t(count) > kPoolSize) constants_pool.clear();
    // The new values gather in a window; a full one is computed but for its last few, which
    // stay for the next.
    constexpr int kWindow = 64;
    ConstantsEntry* pending[kWindow];
    int n_pending = 0;
    for (int i = 0; i < count; ++i) {
        bool added;
        ConstantsEntry& entry = constants_entry(constants_pool, m[i], added);
        if (!added) continue;  // also a repeat
        pending[n_pending++] = &entry;
        if (n_pending == kWindow) {
            const int done =
                compute_constants(c.current, c.key_pr, c.key_e, c.key_h, pending, n_pending, false);
            for (int k = done; k < n_pending; ++k) pending[k - done] = pending[k];
            n_pending -= done;
        }
    }
    compute_constants(c.current, c.key_pr, c.key_e, c.key_h, pending, n_pending, true);
}

namespace {

// The cached entry for (x, order), or a new one (without its value) with added set.
BesselEntry& bessel_entry(Pool<BesselEntry>& bessel_pool, float x, int order, bool& added) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t key = BesselEntry::key_of(bits, order);
    const auto same = [bits, order](const BesselEntry& entry) {
        return entry.x_bits == bits && entry.order == order;
    };
    BesselEntry& entry = bessel_pool.find_or_add(key, same, added);
    if (added) {
        entry.x_bits = bits;
        entry.order = order;
    }
    return entry;
}

// Computes the values of the entries, eight at a time (the last eight padded with the last).
void compute_bessel_values(BesselEntry* const* pending, int n_pending, int order) {
    for (int i = 0; i < n_pending; i += kBesselLanes) {
        float x[kBesselLanes];
        float value[kBesselLanes];
        for (int k = 0; k < kBesselLanes; ++k) {
            x[k] = std::bit_cast<float>(pending[i + k < n_pending ? i + k : n_pending - 1]->x_bits);
        }
        fast_BESS_eight(x, value, order);
        for (int k = 0; k < kBesselLanes && i + k < n_pending; ++k) pending[i + k]->value = value[k];
    }
}

}  // namespace

float ValueCache::bessel_at(const float& x, const int& order) {
    State& c = state();
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const auto same = [bits, order](const BesselEntry& entry) { return entry.x_bits == bits && entry.order == order; };
    BesselEntry* const near = order == 0 ? c.bessel_pool.near(c.recent_j0, same) : c.bessel_pool.near(c.recent_j1, same);
    if (near != nullptr) return near->value;
    bool added;
    BesselEntry& entry = bessel_entry(c.bessel_pool, x, order, added);
    if (added) BESS(x, entry.value, order);
    const std::uint32_t at = std::uint32_t(&entry - c.bessel_pool.pool);
    if (order == 0) {
        Pool<BesselEntry>::remember(c.recent_j0, at, 0);
    } else {
        Pool<BesselEntry>::remember(c.recent_j1, at, 1);
    }
    return entry.value;
}

void ValueCache::make_room_for_bessel_values(int count) {
    Pool<BesselEntry>& bessel_pool = state().bessel_pool;
    if (count > int(kPoolSize)) count = int(kPoolSize);
    if (bessel_pool.used + std::uint32_t(count) > kPoolSize) bessel_pool.clear();
}

void ValueCache::cache_bessel_values(const float* x, int count, int order) {
    Pool<BesselEntry>& bessel_pool = state().bessel_pool;
    // Room for all of them first, as for the layer constants.
    if (count > int(kPoolSize)) count = int(kPoolSize);
    if (bessel_pool.used + std::uint32_t(count) > kPoolSize) bessel_pool.clear();
    constexpr int kWindow = 64;
    BesselEntry* pending[kWindow];
    int n_pending = 0;
    for (int i = 0; i < count; ++i) {
        bool added;
        BesselEntry& entry = bessel_entry(bessel_pool, x[i], order, added);
        if (!added) continue;  // also a repeat
        pending[n_pending++] = &entry;
        if (n_pending == kWindow) {
            compute_bessel_values(pending, n_pending, order);
            n_pending = 0;
        }
    }
    compute_bessel_values(pending, n_pending, order);
}

std::uint64_t ValueCache::clears() const {
    if (!state_) return released_clears_;
    return released_clears_ + state_->constants_pool.clears + state_->bessel_pool.clears;
}

int ValueCache::layer_constants_cached() const { return state_ ? int(state_->constants_pool.used) : 0; }

int ValueCache::bessel_values_cached() const { return state_ ? int(state_->bessel_pool.used) : 0; }

void ValueCache::forget() {
    if (!state_) return;
    state_->constants_pool.clear();
    state_->bessel_pool.clear();
    state_->current = LayerKey{};
}

}  // namespace terl::classic
