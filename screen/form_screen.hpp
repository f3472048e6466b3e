#pragma once
// The full-screen form of dazuvav, on the terminal that ncurses has open.

#include <csignal>
#include <filesystem>

// How the session ended.
enum class FormEnd {
    Quit,         // Esc (after saving or discarding any changes)
    Interrupted,  // Ctrl-C or a signal: nothing more saved
};

// Shows the deck `deck_file` (the starting deck when there is none) for editing until the user
// quits. Saving copies `installed_gauss` into a folder without a quadrature table.
// `stop_signal` is set by a signal handler; it is looked at between keys.
FormEnd run_form(const std::filesystem::path& deck_file,
                 const std::filesystem::path& installed_gauss,
                 const volatile std::sig_atomic_t& stop_signal);
