#include "deck_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "deck_reader.hpp"
#include "error_stop.hpp"
#include "input_checks.hpp"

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
        values += value_text(table(i));
    }
    return values;
}

// Text of a value read from the deck ("" for one the reading never reached).
std::string shown(float value, const ValuePlace& place) {
    return place.line > 0 ? value_text(value) : "";
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

std::string deck_text(const DeckValues& n) {
    std::string text;
    add_line(text, std::to_string(n.NL), "number of layers");
    add_line(text, values_of(n.E, n.NL), "moduli E, MPa, top layer first");
    add_line(text, values_of(n.PR, n.NL), "Poisson's ratios");
    add_line(text, values_of(n.H, n.NL - 1), "thicknesses, mm (not the bottom layer)");
    add_line(text, value_text(n.LOAD) + " " + value_text(n.Q), "wheel load N, tyre pressure MPa");
    add_line(text, std::to_string(n.NP), "number of points");
    for (int i = 1; i <= n.NP; ++i) {
        add_line(text, value_text(n.ZLIST(i)) + " " + value_text(n.RLIST(i)),
                 i == 1 ? "depth mm, distance from the wheel centre mm" : "");
    }
    add_line(text, value_text(n.WHEELS),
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
    unit.unit = kDeckUnit;
    unit.name = kDeckFile;
    if (unit.file == nullptr) {
        opened.problem = "cannot open the file: " + errno_text() + ", unit 1, file \"" +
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
            first([&] { check_points(n.NP, n.ZLIST, n.RLIST, n.NL, n.H, n.WHEELS, places, warn); });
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
    std::string temporary = (folder / (file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        outcome.error = "cannot write in this folder (" + errno_text() + "): nothing saved";
        return outcome;
    }
    // The new deck gets the old one's permissions, or those a new file would get.
    struct stat old_stat {};
    mode_t mode = 0;
    if (stat(file.c_str(), &old_stat) == 0) {
        mode = old_stat.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool written = fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            written = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    written = written && fsync(fd) == 0;
    const std::string write_error = errno_text();
    written = close(fd) == 0 && written;
    std::error_code error;
    if (!written) {
        fs::remove(temporary, error);
        outcome.error = "cannot write the deck (" + write_error + "): nothing saved";
        return outcome;
    }
    if (fs::exists(file, error)) {
        fs::copy_file(file, file.string() + ".bak", fs::copy_options::overwrite_existing, error);
        if (error) {
            fs::remove(temporary, error);
            outcome.error = "cannot keep the previous deck as " + file.filename().string() +
                            ".bak (" + error.message() + "): nothing saved";
            return outcome;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string rename_error = errno_text();
        fs::remove(temporary, error);
        outcome.error = "cannot replace " + file.filename().string() + " (" + rename_error +
                        "): nothing saved";
        return outcome;
    }

    const fs::path gauss = folder / kGaussFile;
    if (!fs::exists(gauss, error)) {
        if (fs::exists(installed_gauss, error) && fs::copy_file(installed_gauss, gauss, error)) {
            outcome.notes.push_back("gauss.qua copied from " + installed_gauss.string());
        } else {
            outcome.notes.push_back("no gauss.qua here and none installed at " +
                                    installed_gauss.string() + ": copy examples/gauss.qua here");
        }
    }
    return outcome;
}
