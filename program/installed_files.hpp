#pragma once
// Where the files installed with the programs are (share/terl/...), so that messages can name
// them by their real path.

#include <filesystem>
#include <string>

// share/terl/RELATIVE beside the folder of the running program (an installed tree may be
// moved, and the build tree has the same layout), else under the folder it was installed to.
std::filesystem::path installed_file(const std::filesystem::path& relative);

// What to do about an input file that is missing or empty, naming the installed copies.
std::string deck_advice();
std::string gauss_advice();
