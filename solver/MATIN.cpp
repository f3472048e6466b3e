#include "MATIN.hpp"

#include <cmath>

#include "fixed_table.hpp"

namespace terl::classic {

namespace {

constexpr int kMaxOrder = 350;

// Work storage of the elimination, one set per thread (so threads may solve side by side).
thread_local FixedTable<int, kMaxOrder> pivot_count("pivot_count");
thread_local FixedTable<int, kMaxOrder> pivot_row("pivot_row");
thread_local FixedTable<int, kMaxOrder> pivot_col("pivot_col");

// Position of the pivot being sought. Deliberately not reset before a search: a singular
// matrix leaves no candidate, the previous position is reused, and the next search then
// ends the routine through the doubled pivot count.
thread_local int p = 0;
thread_local int q = 0;

}  // namespace

void MATIN(const int& NL, float* amat, const int& lda, float* rhs, const int& nrhs) {
    const int n = 4 * NL - 2;
    ColumnMajorView<float> a(amat, lda, lda, "amat");
    ColumnMajorView<float> b(rhs, lda, nrhs > 0 ? nrhs : 0, "rhs");

    for (int j = 1; j <= n; ++j) pivot_count(j) = 0;

    for (int s = 1; s <= n; ++s) {
        float big = 0.0f;
        for (int j = 1; j <= n; ++j) {
            if (pivot_count(j) == 1) continue;
            for (int k = 1; k <= n; ++k) {
                if (pivot_count(k) == 1) continue;
                if (pivot_count(k) > 1) return;  // singular: the column was pivoted twice
                if (std::fabs(double(big)) - std::fabs(double(a(j, k))) < 0.0) {
                    big = a(j, k);
                    p = j;
                    q = k;
                }
            }
        }
        pivot_count(q) += 1;

        if (p != q) {
            for (int c = 1; c <= n; ++c) {
                const float t = a(p, c);
                a(p, c) = a(q, c);
                a(q, c) = t;
            }
            for (int c = 1; c <= nrhs; ++c) {
                const float t = b(p, c);
                b(p, c) = b(q, c);
                b(q, c) = t;
            }
        }
        pivot_row(s) = p;
        pivot_col(s) = q;

        const double pivot = a(q, q);
        a(q, q) = 1.0f;
        for (int c = 1; c <= n; ++c) a(q, c) = float(double(a(q, c)) / pivot);
        for (int c = 1; c <= nrhs; ++c) b(q, c) = float(double(b(q, c)) / pivot);

        for (int r = 1; r <= n; ++r) {
            if (r == q) continue;
            const double t = a(r, q);
            a(r, q) = 0.0f;
            for (int c = 1; c <= n; ++c) a(r, c) = float(double(a(r, c)) - double(a(q, c)) * t);
            for (int c = 1; c <= nrhs; ++c) b(r, c) = float(double(b(r, c)) - double(b(q, c)) * t);
        }
    }

    // The row interchanges moved every pivot onto the diagonal; undoing them as column
    // interchanges of the inverse restores the order of the unknowns.
    for (int s = n; s >= 1; --s) {
        const int pr = pivot_row(s);
        const int pc = pivot_col(s);
        if (pr == pc) continue;
        for (int r = 1; r <= n; ++r) {
            const float t = a(r, pr);
            a(r, pr) = a(r, pc);
            a(r, pc) = t;
        }
    }
}

}  // namespace terl::classic
