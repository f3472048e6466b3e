#pragma once
// A progress bar on standard error for long accurate runs: drawn only when standard error is a
// terminal and the run has lasted more than a second.

#include <chrono>
#include <cstddef>

class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::size_t done, std::size_t total);

private:
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
};
