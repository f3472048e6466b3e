// start: runs the input-preparation program and then the analysis program through /bin/sh.
// Takes no arguments, reads no file and prints nothing of its own.

#include "START.hpp"
#include "run_command.hpp"

int main() {
    int status = 0;
    START("/bin/sh", run_command, status);
    return status;
}
