#include "run_command.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern "C" {
extern char** environ;
}

void run_command(const std::string& PROCESSOR, const std::string& COMMAND, bool& STARTED, int& EXIT) {
    EXIT = -1;
    // Anything still buffered must reach its destination before the child writes to it.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    // posix_spawn wants writable strings.
    std::string arg0 = PROCESSOR;
    std::string arg1 = "-c";
    std::string arg2 = COMMAND;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

    pid_t pid = 0;
    // The spawn reports a failed exec (missing file, no permission, bad format) as its result,
    // so a processor that cannot be loaded never looks like one that ran.
    if (posix_spawn(&pid, PROCESSOR.c_str(), nullptr, nullptr, argv, environ) != 0) {
        STARTED = false;
        return;
    }
    STARTED = true;

    int status = 0;
    // Any other failure (ECHILD when SIGCHLD is ignored) means the child is already gone.
    pid_t waited = -1;
    while ((waited = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
    }
    if (waited != pid) return;
    if (WIFEXITED(status)) EXIT = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) EXIT = 128 + WTERMSIG(status);
}
