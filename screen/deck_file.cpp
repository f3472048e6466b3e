#include "deck_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>

#include "atomic_file.hpp"
#include "deck_reader.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"

using namespace terl::classic;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCommentColumn = 22;  // comments start here, as in the examples

void add_line(std::string& text, const std::string& values, const char* comment) {
    std::string line = values;
    if (comment[0] != '\0') {
        line.resize(std::max(line.size() + 2, kCommentColumn), ' ');
        line += comment;
    }
    text += line + "\n";
}

std::string values_of(const LayerTable& table, int last) {
    std::string values;
    for (int i = 1; i <= last; ++i) {
        if (i > 1) values += ' ';
        values += float_text(table(i));
    }
    return values;
}

// Text of a value read from the deck ("" for one the reading never reached).
std::string shown(float value, const ValuePlace& place) {
    return place.line > 0 ? float_text(value) : "";
}

std::string reason(int error) { return std::strerror(error); }

// Reads the whole file. Out: text. Returns 0 or the errno of the failure.
int read_whole(const fs::path& file, std::string& text) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return errno;
    text.clear();
    char buffer[8192];
    std::size_t n = 0;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    const int error = std::ferror(in) != 0 ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(in);  // read only: nothing to lose
    return error;
}

// Opens `file` for `path` and writes `text` into it, flushed. Returns the error of the first
// failure; opened tells whether the temporary file could be made at all.
std::error_code write_into(AtomicFile& file, const fs::path& path, const std::string& text, bool& opened) {
    opened = false;
    if (const std::error_code ec = file.open(path.string())) return ec;
    opened = true;
    std::FILE* out = file.stream();
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        const std::error_code ec(errno != 0 ? errno : EIO, std::generic_category());
        file.discard();
        return ec;
    }
    return {};
}

}  // namespace

std::string deck_text(const DeckValues& n) {
    std::string text;
    add_line(text, std::to_string(n.NL), "number of layers");
    add_line(text, values_of(n.E, n.NL), "moduli E, MPa, top layer first");
    add_line(text, values_of(n.PR, n.NL), "Poisson's ratios");
    add_line(text, values_of(n.H, n.NL - 1), "thicknesses, mm (not the bottom layer)");
    add_line(text, float_text(n.LOAD) + " " + float_text(n.Q), "wheel load N, tyre pressure MPa");
    add_line(text, std::to_string(n.NP), "number of points");
    for (int i = 1; i <= n.NP; ++i) {
        add_line(text, float_text(n.ZLIST(i)) + " " + float_text(n.RLIST(i)),
                 i == 1 ? "depth mm, distance from the wheel centre mm" : "");
    }
    add_line(text, float_text(n.WHEELS),
             n.WHEELS == 1.0f ? "single wheel" : n.WHEELS == 2.0f ? "dual wheel" : "wheel code");
    return text;
}

OpenedDeck open_deck(const fs::path& file) {
    OpenedDeck opened;
    std::error_code ignored;
    if (!fs::exists(file, ignored)) {
        opened.deck = starting_deck();
        return opened;
    }
    opened.existed = true;
    InputUnit unit;
    unit.file = std::fopen(file.c_str(), "r");
    const int open_error = errno;
    unit.unit = kDeckUnit;
    unit.name = kDeckFile;
    if (unit.file == nullptr) {
        opened.problem = "cannot open the file: " + reason(open_error) + ", unit 1, file \"" +
                         std::string(kDeckFile) + "\"";
        opened.deck = starting_deck();
        return opened;
    }
    DeckValues n;
    DeckPlaces& places = n.places;
    const WarningSink warn = [&](const std::string& w) { opened.warnings.push_back(w); };
    // The analysis program stops at the first problem, which is the one reported; reading
    // goes on past a refused value so that the points still fill their fields.
    auto first = [&](const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const ErrorStopped& stop) {
            if (!opened.problem) opened.problem = stop.message;
            return false;
        }
    };
    if (first([&] { read_layers_and_load(unit, n.NL, n.E, n.PR, n.H, n.LOAD, n.Q, places, warn); })) {
        first([&] { check_layers_and_load(n.NL, n.E, n.PR, n.H, n.LOAD, n.Q, places, warn); });
        if (first([&] { read_points_and_wheels(unit, n.NP, n.ZLIST, n.RLIST, n.WHEELS, places, warn); })) {
            first([&] { check_point_table(n.NP, n.ZLIST, n.RLIST, n.NL, n.H, n.WHEELS, places, warn); });
        }
    }
    std::fclose(unit.file);

    ScreenDeck& deck = opened.deck;
    deck.layer_count = places.NL.line > 0 ? std::to_string(n.NL) : "";
    deck.layers = places.NL.line > 0 && n.NL >= 2 && n.NL <= kSolverLayers ? n.NL : 3;
    for (int i = 1; i <= deck.layers; ++i) {
        LayerTexts& layer = deck.layer[static_cast<std::size_t>(i - 1)];
        layer.modulus = shown(n.E(i), places.E(i));
        layer.poisson_ratio = shown(n.PR(i), places.PR(i));
        if (i < deck.layers) layer.thickness = shown(n.H(i), places.H(i));
    }
    deck.load = shown(n.LOAD, places.LOAD);
    deck.pressure = shown(n.Q, places.Q);
    if (places.NP.line > 0 && n.NP >= 0 && n.NP <= kPointCapacity) {
        for (int i = 1; i <= n.NP; ++i) {
            deck.points.push_back({shown(n.ZLIST(i), places.ZLIST(i)),
                                   shown(n.RLIST(i), places.RLIST(i))});
        }
    }
    deck.wheels = places.WHEELS.line > 0 ? n.WHEELS : 1.0f;
    return opened;
}

SaveOutcome save_deck(const std::string& text, const fs::path& file,
                      const fs::path& installed_gauss) {
    SaveOutcome outcome;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string name = file.filename().string();
    const std::string backup = name + ".bak";
    std::error_code ignored;

    // The previous deck is read first, so that it can go to .bak whole. Both files keep their
    // permissions (AtomicFile); nothing is renamed until both are written.
    std::string old_text;
    const bool had_deck = fs::exists(file, ignored);
    if (had_deck) {
        if (const int error = read_whole(file, old_text)) {
            outcome.error = "cannot read the previous deck to keep it as " + backup + " (" +
                            reason(error) + "): nothing saved";
            return outcome;
        }
    }

    AtomicFile deck;
    bool opened = false;
    if (const std::error_code ec = write_into(deck, file, text, opened)) {
        outcome.error = (opened ? "cannot write the deck (" : "cannot write in this folder (") + ec.message() +
                        "): nothing saved";
        return outcome;
    }
    if (had_deck) {
        AtomicFile kept;
        std::error_code ec = write_into(kept, folder / backup, old_text, opened);
        if (!ec) ec = kept.commit();
        if (ec) {
            outcome.error = "cannot keep the previous deck as " + backup + " (" + ec.message() + "): nothing saved";
            return outcome;  // the new deck's temporary file goes with `deck`
        }
    }
    if (const std::error_code ec = deck.commit()) {
        outcome.error = "cannot replace " + name + " (" + ec.message() + "): nothing saved";
        return outcome;
    }

    const fs::path gauss = folder / kGaussFile;
    // An empty table (left by a run in an empty folder) is as good as none.
    const bool empty = fs::is_regular_file(gauss, ignored) && fs::file_size(gauss, ignored) == 0;
    if (!fs::exists(gauss, ignored) || empty) {
        if (!fs::exists(installed_gauss, ignored)) {
            outcome.notes.push_back("no gauss.qua here and none installed at " +
                                    installed_gauss.string() + ": copy examples/gauss.qua here");
            return outcome;
        }
        // A table cut short would be read as a wrong table: it too is written whole or not at all.
        std::string table;
        std::error_code failed;
        if (const int error = read_whole(installed_gauss, table)) failed.assign(error, std::generic_category());
        if (!failed) failed = write_whole_file(gauss.string(), table);
        if (failed) {
            outcome.notes.push_back("gauss.qua could not be copied from " + installed_gauss.string() +
                                    " (" + failed.message() + "): copy examples/gauss.qua here");
        } else {
            outcome.notes.push_back("gauss.qua copied from " + installed_gauss.string());
        }
    }
    return outcome;
}
