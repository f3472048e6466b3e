// start: runs the input-preparation program and then the analysis program through /bin/sh.
// Takes no arguments and reads no file but the report; its one line of its own, on standard
// error, says what the analysis did (its exit status says only whether it could be started).

#include <cstdio>

#include "START.hpp"
#include "run_command.hpp"

int main() {
    int status = 0;
    int terl_exit = -1;
    START("/bin/sh", run_command, status, terl_exit);
    std::fprintf(stderr, "start: %s\n", terl_outcome(status, terl_exit, "TERLOMA.out").c_str());
    return status;
}
