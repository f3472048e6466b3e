#pragma once
// The eliminations' row interchanges as a renumbering: the rows stay where they are in
// memory, and MATIN's row positions map onto them. Shared by the one-system and the batch
// elimination, so that both follow MATIN's search order the same way.

template <int N>
struct RowOrder {
    int row_at[N];       // row in memory at each of MATIN's row positions
    int position_of[N];  // and the other way round

    RowOrder() {
        for (int r = 0; r < N; ++r) row_at[r] = position_of[r] = r;
    }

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
