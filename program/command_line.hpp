#pragma once
// What the command lines of terlfile and terlplot share: the engine's options and the
// parse with its answers to --help, --version and a bad option line.

#include <CLI/CLI.hpp>

// Most worker threads an option may ask for.
inline constexpr unsigned kMostThreads = 1024;

// --tolerance and --threads of the accurate engine.
void add_engine_options(CLI::App& app, double& tolerance, unsigned& threads);

// Parses argv into app's options. --help and --version print and exit 0; a bad option line
// stops with the parser's words, pointing at "<program> --help", status 2.
void parse_command_line(CLI::App& app, int argc, char** argv, const char* program, const char* version);
