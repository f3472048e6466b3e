#include "START.hpp"

void START(const std::string& PROCESSOR, const CommandRunner& RUN, int& STATUS) {
    bool started = false;
    RUN(PROCESSOR, "dazuvav", started);  // goes on whatever happened
    RUN(PROCESSOR, "terl", started);
    // The exit codes of the commands are never passed on; 255 is what -1 becomes as a status.
    STATUS = started ? 0 : 255;
}
