/*
 * Stops a run whose given file names are empty or collide, testing names pairwise through
 * same_file. That asks the file system when both files exist and otherwise compares resolved
 * paths, since an output may not exist yet.
 */
#include "output_paths.hpp"

#include <filesystem>
#include <system_error>

#include "error_stop.hpp"

using namespace terl::classic;

namespace fs = std::filesystem;

namespace {

// Falls back instead of throwing: to the path as given, or to a lexically cleaned absolute one.
// weakly_canonical follows links in the part that exists, so ./new.csv and new.csv come out equal.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Hard links and links followed: the file system knows whether two existing names meet.
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    return resolved(a) == resolved(b);
}

void refuse_empty_names(const CLI::App& app, const std::vector<std::string>& options) {
    for (const std::string& name : options) {
        const CLI::Option* option = app.get_option_no_throw(name);
        // Options this app lacks or the user left out are skipped, so an empty default is not
        // refused.
        if (option == nullptr || option->count() == 0) continue;
        for (const std::string& value : option->results())
            if (value.empty()) error_stop(name + " \"\" names no file: give a file name", StopStatus::InputOutput);
    }
}

void refuse_clobbering(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        if (out.path.empty()) continue;
        for (const NamedFile& in : inputs)
            if (!in.path.empty() && same_file(out.path, in.path))
                error_stop(out.role + " \"" + out.path + "\" is the same file as " + in.role + " \"" + in.path +
                               "\": an output may not overwrite an input",
                           StopStatus::InputOutput);
        // Comparing with earlier outputs only tests each pair once and no output against itself:
        // for i = 2, j is 0 and 1.
        for (std::size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && same_file(out.path, outputs[j].path))
                error_stop(outputs[j].role + " \"" + outputs[j].path + "\" and " + out.role + " \"" + out.path +
                               "\" are the same file: each output needs a file of its own",
                           StopStatus::InputOutput);
    }
}
