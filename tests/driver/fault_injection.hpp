#pragma once
// Failing surroundings for one run of a program: a full disk, a folder that cannot be
// written, a limit on the size of files. The first two are made in a private mount namespace
// (unshare -m), which needs root; where that is not allowed, fault_unavailable says why.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "program_run.hpp"

namespace terl_test {

enum class Fault {
    FullDisk,   // the run's folder on a small file system, filled to the brim before the run
    ReadOnly,   // the run's folder mounted read-only (root ignores mode bits, not this)
    SizeLimit,  // no file may grow beyond kSizeLimit bytes; writes beyond fail (EFBIG)
};

inline constexpr const char* kSizeLimit = "512";

inline const char* fault_name(Fault fault) {
    return fault == Fault::FullDisk ? "full disk" : fault == Fault::ReadOnly ? "read-only folder" : "size limit";
}

// Why the fault cannot be made on this machine, or nothing when it can.
inline std::optional<std::string> fault_unavailable(Fault fault) {
    if (fault == Fault::SizeLimit) {
        if (std::system("command -v prlimit > /dev/null") != 0) return "prlimit (util-linux) is not installed";
        return std::nullopt;
    }
    static const bool namespaces = std::system(
        "d=$(mktemp -d) && unshare -m sh -c \"mount -t tmpfs -o size=8k tmpfs $d\" 2> /dev/null; "
        "s=$?; rmdir \"$d\"; exit $s") == 0;
    if (!namespaces)
        return std::string("cannot mount a file system in a private mount namespace here (unshare -m and mount "
                           "need root)");
    return std::nullopt;
}

// Runs `program arguments` in the run's folder under the fault (console and standard error
// as ProgramRun::command_line puts them) and returns its exit status. Afterwards the folder
// holds what the run left in it.
inline int run_under(Fault fault, const ProgramRun& run, const std::string& arguments, const std::string& program,
                     const std::string& prefix = "", const std::string& console_to = "") {
    const auto quoted = [](const fs::path& path) { return std::string(1, '\'').append(path.string()).append(1, '\''); };
    const std::string dir = quoted(run.run_dir());
    std::string script;
    switch (fault) {
        case Fault::SizeLimit:
            // Ignored, SIGXFSZ stays ignored in the program, whose write then fails.
            script = "trap '' XFSZ\n" +
                     run.command_line(arguments, prefix + " prlimit --fsize=" + kSizeLimit, program, console_to) + "\n";
            return ProgramRun::exit_status(std::system(script.c_str()));
        case Fault::ReadOnly:
            script = "mount --bind " + dir + " " + dir + " && mount -o remount,bind,ro " + dir + " || exit 99\n" +
                     "(" + run.command_line(arguments, prefix, program, console_to) + ")\n";
            break;
        case Fault::FullDisk: {
            const std::string keep = quoted(run.root() / "kept");
            script = "set -e\nmkdir " + keep + "\ncp -a " + dir + "/. " + keep + "/\n" +
                     "mount -t tmpfs -o size=64k tmpfs " + dir + "\ncp -a " + keep + "/. " + dir + "/\n" +
                     "rm -rf " + keep + "/* " + keep + "/.[!.]*\n" +
                     "head -c 1048576 /dev/zero > " + dir + "/.filler 2> /dev/null || true\nset +e\n" +
                     "(" + run.command_line(arguments, prefix, program, console_to) + ")\nstatus=$?\n" +
                     "rm -f " + dir + "/.filler\ncp -a " + dir + "/. " + keep + "/\numount " + dir + "\n" +
                     "rm -rf " + dir + "/* " + dir + "/.[!.]*\ncp -a " + keep + "/. " + dir + "/\nrm -rf " + keep +
                     "\nexit $status\n";
            break;
        }
    }
    const std::string file = (run.root() / "fault.sh").string();
    std::ofstream(file) << script;
    return ProgramRun::exit_status(std::system(("unshare -m sh '" + file + "'").c_str()));
}

}  // namespace terl_test
