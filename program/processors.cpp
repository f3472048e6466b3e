/*
 * Counts the affinity mask's processors; the fallback may return 0 when the count is unknown.
 */
#include "processors.hpp"

#include <sched.h>

#include <thread>

int processors_available() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}
