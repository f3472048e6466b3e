#pragma once
// One run of terlplot in a ProgramRun's folder, and the panels of a picture it wrote.

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/test_files.hpp"
#include "svg_picture.hpp"

namespace terl_test {

inline int run_plot(const ProgramRun& run, const std::string& arguments, const char* program = TERLPLOT_PROGRAM) {
    // Under LeakSanitizer: fontconfig's caches, kept until the process ends, are not leaks of ours.
    return run.run_with(arguments, "LSAN_OPTIONS=suppressions='" + std::string(TERL_SOURCE_DIR) +
                                       "/tests/plot/lsan_suppressions.txt':print_suppressions=0",
                        program);
}

inline std::vector<SvgPanel> panels_in(const std::filesystem::path& svg) {
    return panels_of(read_svg(file_text(svg)));
}

}  // namespace terl_test
