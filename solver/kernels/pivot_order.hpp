#pragma once
// MATIN's pivot search order and its row interchanges, shared by the one-system and the
// batch elimination so that both choose MATIN's pivots the same way. The interchanges are a
// renumbering: the rows stay where they are in memory, and MATIN's row positions map onto
// them.

#include <climits>
#include <cmath>

namespace terl::classic {

// A largest magnitude that can be a pivot: above zero and finite. Otherwise MATIN goes its
// own way and the system is left to it.
inline bool usable_pivot_magnitude(float largest) { return largest > 0.0f && !std::isinf(largest); }

template <int N>
struct RowOrder {
    static_assert(N < 32, "a search key holds the column in five bits");

    int row_at[N];       // row in memory at each of MATIN's row positions
    int position_of[N];  // and the other way round

    RowOrder() {
        for (int r = 0; r < N; ++r) row_at[r] = position_of[r] = r;
    }

    // MATIN's search order as one number: row positions ascending, then columns ascending
    // within a row. Of the entries of the largest magnitude, the pivot is the one with the
    // smallest key.
    static constexpr int kNoKey = INT_MAX;
    int search_key(int row, int column) const { return position_of[row] * 32 + column; }
    static int position_of_key(int key) { return key >> 5; }
    static int column_of_key(int key) { return key & 31; }

    // Interchanges the rows at positions p and q, as MATIN does before eliminating with the
    // pivot found in position p and column q; returns the pivot row (in memory), now at q.
    int interchange(int p, int q) {
        const int pivot_row = row_at[p];
        const int other_row = row_at[q];
        row_at[p] = other_row;
        row_at[q] = pivot_row;
        position_of[other_row] = p;
        position_of[pivot_row] = q;
        return pivot_row;
    }
};

}  // namespace terl::classic
