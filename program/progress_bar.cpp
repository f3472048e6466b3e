/*
 * Redraws one line in place on standard error; the destructor ends that line if anything was
 * drawn.
 */
#include "progress_bar.hpp"

#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar() : terminal_(isatty(2) == 1), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fputc('\n', stderr);
}

void ProgressBar::update(std::size_t done, std::size_t total) {
    if (!terminal_ || total == 0) return;
    if (!drawn_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    constexpr int kWidth = 40;
    // Multiplying first keeps the fraction that done / total would lose in integers: 5 of 8 gives
    // 40 * 5 / 8 = 25.
    const int filled = int(kWidth * done / total);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %zu/%zu points", bar, int(100 * done / total), done, total);
    std::fflush(stderr);
    drawn_ = true;
}
