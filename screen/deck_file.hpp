#pragma once
// The deck file of the current folder as the input screen opens and saves it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen_deck.hpp"

// The deck's text in the README's layout: one item per line, each with a comment after it
// that begins with a word (never a number, which would draw a warning). Values are written
// as the shortest text that reads back as the same single-precision value.
std::string deck_text(const terl::classic::DeckValues& numbers);

// What opening the folder's deck found.
struct OpenedDeck {
    ScreenDeck deck;
    bool existed = false;                // there was a deck file (else: the starting deck)
    std::optional<std::string> problem;  // the first problem, as the analysis program words it
    std::vector<std::string> warnings;   // the analysis program's warnings on it
};

// Opens the deck `file` (the analysis program's "TERLOMA.in") with the analysis program's
// own readers and checks: the values read before the first problem fill their fields, those
// not reached stay empty. No file: the starting deck. Never creates or changes the file.
OpenedDeck open_deck(const std::filesystem::path& file);

// What saving did.
struct SaveOutcome {
    std::optional<std::string> error;  // nothing was saved, and why
    std::vector<std::string> notes;    // what was done besides (a copied quadrature table)
};

// Saves `text` as `file`: written to a temporary file in the same folder, synced to the disk,
// closed and renamed over it; an existing deck is first kept as `file` + ".bak" in the same
// way. Each file is written whole or not at all: on a failure the deck and its .bak stay as
// they were, no temporary file is left, and the error gives the system's reason. A folder
// without "gauss.qua", or with an empty one, gets a copy of `installed_gauss` when there is one.
SaveOutcome save_deck(const std::string& text, const std::filesystem::path& file,
                      const std::filesystem::path& installed_gauss);
