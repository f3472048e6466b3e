#include "form_screen.hpp"

#include <form.h>
#include <ncurses.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "deck_file.hpp"
#include "input_checks.hpp"
#include "screen_deck.hpp"

using namespace terl::classic;

namespace {

constexpr int kMinLines = 24;
constexpr int kMinColumns = 80;
constexpr int kKeyWait = 100;  // ms between looks at the stop signal
constexpr int kEscape = 27;
constexpr int kCtrlC = 3;
constexpr int kCtrlS = 19;
constexpr int kCtrlU = 21;
// The terminal's marks around pasted text (bracketed paste), as keys of our own.
constexpr int kPasteStart = KEY_MAX + 1;
constexpr int kPasteEnd = KEY_MAX + 2;
constexpr int kPasteGap = 50;       // ms: keys closer than this after a line end came together
constexpr int kPasteGiveUp = 1000;  // ms without a key inside a paste: its end mark is lost

// Columns of the layout.
constexpr int kLabelColumn = 1;
constexpr int kFirstColumn = 8;     // modulus
constexpr int kSecondColumn = 26;   // Poisson's ratio
constexpr int kThirdColumn = 42;    // thickness
constexpr int kValueColumn = 22;    // layer count, load, wheels
constexpr int kPressureColumn = 56;
constexpr int kDepthColumn = 8;
constexpr int kDistanceColumn = 20;
constexpr int kPointsShownColumn = 44;

const char* const kHelp =
    "Tab/arrows: move  F2/^S: save  F3: add point  F4: delete point  Esc: quit";

enum class Tone { Info, Warning, Error };

struct Placed {
    FieldRef ref;
    int row;
    int column;
    int width;
};

std::string trimmed(const char* text) {
    std::string s(text);
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') + 1 - first);
}

bool is_layer(FieldKind kind) {
    return kind == FieldKind::Modulus || kind == FieldKind::PoissonRatio ||
           kind == FieldKind::Thickness;
}

bool line_end(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }

// Bracketed paste on for as long as it lives: pasted text arrives between two marks, so that
// its line ends can be told from the Enter key. A terminal without it ignores the request.
class PasteMarks {
public:
    PasteMarks() {
        define_key("\x1b[200~", kPasteStart);
        define_key("\x1b[201~", kPasteEnd);
        send(capability("BE", "\x1b[?2004h"));
    }
    ~PasteMarks() { send(capability("BD", "\x1b[?2004l")); }
    PasteMarks(const PasteMarks&) = delete;
    PasteMarks& operator=(const PasteMarks&) = delete;

private:
    // Straight to the terminal: a mode, in no order with what the screen has to draw.
    static void send(const char* text) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }

    // The terminal description's string, else the usual one.
    static const char* capability(const char* name, const char* usual) {
        char* text = tigetstr(name);
        return text != nullptr && text != reinterpret_cast<char*>(-1) ? text : usual;
    }
};

std::string wheels_text(float code) {
    if (code == 1.0f) return "single";
    if (code == 2.0f) return "dual";
    return "code " + float_text(code);
}

class FormScreen {
public:
    FormScreen(const std::filesystem::path& deck_file, const std::filesystem::path& installed_gauss,
               const volatile std::sig_atomic_t& stop_signal)
        : deck_file_(deck_file), installed_gauss_(installed_gauss), stop_signal_(stop_signal) {
        OpenedDeck opened = open_deck(deck_file);
        deck_ = opened.deck;
        saved_ = deck_;
        confirm_overwrite_ = opened.problem.has_value();
        const std::string name = deck_file.filename().string();
        if (opened.problem) {
            say(Tone::Error, *opened.problem);
        } else if (!opened.warnings.empty()) {
            say(Tone::Warning, opened.warnings.front());
        } else if (!opened.existed) {
            say(Tone::Info, "no " + name + " here: starting from the three-layer example; F2 saves it");
        } else {
            say(Tone::Info, name + " opened");
        }
        check_ = check_screen_deck(deck_);
    }

    ~FormScreen() { drop_form(); }
    FormScreen(const FormScreen&) = delete;
    FormScreen& operator=(const FormScreen&) = delete;

    FormEnd run() {
        build();
        for (;;) {
            draw();
            const int key = getch();
            if (stop_signal_ != 0) return FormEnd::Interrupted;
            if (key == ERR) continue;
            if (key == kCtrlC) return FormEnd::Interrupted;
            if (key == kPasteStart) {
                const std::optional<std::string> text = take_paste();
                if (!text) return FormEnd::Interrupted;
                if (!too_small()) paste(*text);
                continue;
            }
            if (key == KEY_RESIZE) {
                build();
                continue;
            }
            if (too_small()) continue;
            if (key == kEscape) {
                if (quit()) return FormEnd::Quit;
                continue;
            }
            handle(key);
        }
    }

private:
    // --- the form ---------------------------------------------------------------------------

    bool too_small() const { return LINES < kMinLines || COLS < kMinColumns; }

    int layer_row(int i) const { return 4 + i; }
    int load_row() const { return 6 + deck_.layers; }
    int wheels_row() const { return load_row() + 2; }
    int points_heading_row() const { return wheels_row() + 2; }
    int first_point_row() const { return points_heading_row() + 1; }
    int last_point_row() const { return LINES - 5; }
    int visible_points() const { return std::max(1, last_point_row() - first_point_row() + 1); }

    std::vector<Placed> placement() const {
        std::vector<Placed> placed{{{FieldKind::LayerCount, 0}, 2, kValueColumn, 3}};
        for (int i = 1; i <= deck_.layers; ++i) {
            placed.push_back({{FieldKind::Modulus, i}, layer_row(i), kFirstColumn, 14});
            placed.push_back({{FieldKind::PoissonRatio, i}, layer_row(i), kSecondColumn, 10});
            if (i < deck_.layers) {
                placed.push_back({{FieldKind::Thickness, i}, layer_row(i), kThirdColumn, 12});
            }
        }
        placed.push_back({{FieldKind::Load, 0}, load_row(), kValueColumn, 12});
        placed.push_back({{FieldKind::Pressure, 0}, load_row(), kPressureColumn, 10});
        placed.push_back({{FieldKind::Wheels, 0}, wheels_row(), kValueColumn, 10});
        const int points = static_cast<int>(deck_.points.size());
        for (int i = top_point_; i <= points && i < top_point_ + visible_points(); ++i) {
            const int row = first_point_row() + i - top_point_;
            placed.push_back({{FieldKind::Depth, i}, row, kDepthColumn, 10});
            placed.push_back({{FieldKind::Distance, i}, row, kDistanceColumn, 12});
        }
        return placed;
    }

    void drop_form() {
        if (form_ != nullptr) {
            unpost_form(form_);
            free_form(form_);
            form_ = nullptr;
        }
        for (FIELD* field : fields_) {
            if (field != nullptr) free_field(field);
        }
        fields_.clear();
        placed_.clear();
    }

    // The current field in view: scrolls the points so that a current point is shown.
    void scroll_to_current() {
        if (current_.kind != FieldKind::Depth && current_.kind != FieldKind::Distance) return;
        if (current_.index < top_point_) top_point_ = current_.index;
        if (current_.index >= top_point_ + visible_points()) {
            top_point_ = current_.index - visible_points() + 1;
        }
    }

    // Makes the form anew from the deck: after a resize, a change of the layer count, a point
    // added or deleted, or a scroll.
    void build() {
        drop_form();
        erase();
        if (too_small()) return;
        const std::vector<FieldRef> order = field_order(deck_);
        if (std::find(order.begin(), order.end(), current_) == order.end()) current_ = order.front();
        top_point_ = std::max(1, std::min(top_point_, static_cast<int>(deck_.points.size())));
        scroll_to_current();
        placed_ = placement();
        for (const Placed& p : placed_) {
            FIELD* field = new_field(1, p.width, p.row, p.column, 0, 0);
            field_opts_off(field, O_AUTOSKIP | O_BLANK);
            if (p.ref.kind != FieldKind::Wheels) {
                // Scrolls sideways to take a whole value; one character past the limit is
                // taken, so that the check can refuse it rather than the text being cut.
                field_opts_off(field, O_STATIC);
                set_max_field(field, static_cast<int>(kFieldTextLimit) + 1);
            }
            if (p.ref.kind == FieldKind::Wheels) {
                field_opts_off(field, O_EDIT);
                set_field_buffer(field, 0, wheels_text(deck_.wheels).c_str());
            } else {
                set_field_buffer(field, 0, field_text(deck_, p.ref)->c_str());
            }
            fields_.push_back(field);
        }
        fields_.push_back(nullptr);
        form_ = new_form(fields_.data());
        // Moving between fields is ours alone: no backspace or line end into the next field.
        form_opts_off(form_, O_BS_OVERLOAD | O_NL_OVERLOAD);
        set_form_win(form_, stdscr);
        set_form_sub(form_, stdscr);
        post_form(form_);
        enter(current_);
    }

    FIELD* field_of(const FieldRef& ref) const {
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            if (placed_[k].ref == ref) return fields_[k];
        }
        return nullptr;
    }

    void enter(const FieldRef& ref) {
        current_ = ref;
        if (FIELD* field = field_of(ref)) {
            set_current_field(form_, field);
            form_driver(form_, REQ_END_LINE);
        }
    }

    // --- drawing ------------------------------------------------------------------------

    void label(int row, int column, const std::string& text) { mvaddstr(row, column, text.c_str()); }

    void draw() {
        if (too_small()) {
            erase();
            const std::string message = "The terminal is " + std::to_string(COLS) + " x " +
                                        std::to_string(LINES) + ": dazuvav needs " +
                                        std::to_string(kMinColumns) + " x " +
                                        std::to_string(kMinLines) + ". Please enlarge it.";
            mvaddnstr(LINES / 2, 0, message.c_str(), COLS);
            refresh();
            return;
        }
        const std::string title = "dazuvav: input deck " + deck_file_.filename().string() +
                                  " (N, mm, MPa)";
        move(0, 0);
        clrtoeol();
        label(0, kLabelColumn, title);
        if (modified()) label(0, kMinColumns - 17, "unsaved changes");
        label(2, kLabelColumn, "Number of layers");
        label(2, kValueColumn + 5, "(2 to 5)");
        label(4, kLabelColumn, "Layer  Modulus E (MPa)   Poisson's ratio Thickness (mm)");
        for (int i = 1; i <= deck_.layers; ++i) {
            label(layer_row(i), kLabelColumn + 2, std::to_string(i));
            if (i == deck_.layers) label(layer_row(i), kThirdColumn, "(bottom: no thickness)");
        }
        label(load_row(), kLabelColumn, "Wheel load (N)");
        label(load_row(), kPressureColumn - 21, "Tyre pressure (MPa)");
        move(load_row() + 1, 0);
        clrtoeol();
        label(load_row() + 1, kLabelColumn,
              check_.contact_radius ? "Contact radius      " + radius_text() + " mm" : "Contact radius");
        label(wheels_row(), kLabelColumn, "Wheels");
        label(wheels_row(), kValueColumn + 12, "(Space: single, or dual 310 mm apart)");
        draw_points_heading();
        draw_status();
        mvaddnstr(LINES - 1, 0, kHelp, COLS);
        mark_fields();
        mark_long_values();
        pos_form_cursor(form_);
        refresh();
    }

    std::string radius_text() const {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(*check_.contact_radius));
        return text;
    }

    void draw_points_heading() {
        const int row = points_heading_row();
        move(row, 0);
        clrtoeol();
        label(row, kLabelColumn, "Point  Depth (mm)  Distance from the wheel centre (mm)");
        const int points = static_cast<int>(deck_.points.size());
        const std::string rows =
            "result rows " + (check_.result_rows ? std::to_string(*check_.result_rows) : "?") +
            " of " + std::to_string(kRowKinds);
        label(row, kMinColumns - 1 - static_cast<int>(rows.size()), rows);
        // Only the columns right of the fields change between builds.
        move(first_point_row(), kPointsShownColumn);
        clrtoeol();
        if (points == 0) label(first_point_row(), kDepthColumn, "(no points: F3 adds one)");
        for (int i = top_point_; i <= points && i < top_point_ + visible_points(); ++i) {
            label(first_point_row() + i - top_point_, kLabelColumn + 1, std::to_string(i));
        }
        if (points > 0) {
            const int last = std::min(points, top_point_ + visible_points() - 1);
            if (top_point_ > 1 || last < points) {
                label(first_point_row(), kPointsShownColumn,
                      "points " + std::to_string(top_point_) + "-" + std::to_string(last) +
                          " of " + std::to_string(points));
            }
        }
    }

    // Three lines above the help line, wrapped at word ends.
    void draw_status() {
        const int first = LINES - 4;
        const int last = LINES - 2;
        for (int r = first; r <= last; ++r) {
            move(r, 0);
            clrtoeol();
        }
        const std::string prefix = tone_ == Tone::Error ? "error: " : tone_ == Tone::Warning ? "warning: " : "";
        std::string text = prefix + status_;
        const std::size_t width = static_cast<std::size_t>(COLS - 1);
        for (int r = first; r <= last && !text.empty(); ++r) {
            std::size_t cut = text.size();
            if (cut > width) {
                cut = text.rfind(' ', width);
                if (cut == std::string::npos || cut == 0) cut = width;
            }
            if (tone_ == Tone::Error) attron(A_BOLD);
            mvaddnstr(r, 0, text.c_str(), static_cast<int>(cut));
            attroff(A_BOLD);
            text = cut < text.size() ? text.substr(text[cut] == ' ' ? cut + 1 : cut) : "";
        }
    }

    // A field with a problem shows in reverse video, the others underlined. Setting it shows
    // the field's buffer again, so only a change sets it, and the field being edited hands its
    // text to the buffer first.
    void mark_fields() {
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            bool bad = false;
            for (const FieldNote& p : check_.problems) bad = bad || p.field == placed_[k].ref;
            const chtype look = bad ? A_REVERSE : A_UNDERLINE;
            if (field_back(fields_[k]) == look) continue;
            if (fields_[k] == current_field(form_)) form_driver(form_, REQ_VALIDATION);
            set_field_back(fields_[k], look);
        }
    }

    // A '>' right after a field whose value goes on past its end (the column there is free);
    // the field being edited scrolls instead.
    void mark_long_values() {
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            const Placed& p = placed_[k];
            const std::string* text = field_text(deck_, p.ref);
            const bool longer = fields_[k] != current_field(form_) && text != nullptr &&
                                text->size() > static_cast<std::size_t>(p.width);
            mvaddch(p.row, p.column + p.width, longer ? '>' : ' ');
        }
    }

    void say(Tone tone, const std::string& text) {
        tone_ = tone;
        status_ = text;
    }

    // Waits for one of `keys` (after showing `question` on the status line); 0 on a stop.
    int ask(const std::string& question, const std::string& keys) {
        say(Tone::Info, question);
        for (;;) {
            draw();
            const int key = getch();
            if (stop_signal_ != 0 || key == kCtrlC) return 0;
            if (key == KEY_RESIZE) build();
            // Pasted text answers no question.
            if (key == kPasteStart && !take_paste()) return 0;
            if (key != ERR && keys.find(static_cast<char>(key)) != std::string::npos) return key;
        }
    }

    // --- editing --------------------------------------------------------------------------

    bool modified() const { return !(deck_ == saved_); }

    // Takes the current field's text into the deck and checks the deck again; a layer count
    // newly accepted changes the rows of the layer table.
    void commit() {
        FIELD* field = field_of(current_);
        std::string* text = field_text(deck_, current_);
        if (field == nullptr || text == nullptr) return;
        form_driver(form_, REQ_VALIDATION);
        const std::string typed = trimmed(field_buffer(field, 0));
        if (typed == *text) return;
        *text = typed;
        check_ = check_screen_deck(deck_);
        if (current_.kind == FieldKind::LayerCount) {
            int count = 0;
            bool only_digits = !typed.empty() && typed.find_first_not_of("0123456789") == std::string::npos;
            if (only_digits && typed.size() < 3) count = std::stoi(typed);
            if (count >= 2 && count <= kSolverLayers && count != deck_.layers) {
                deck_.layers = count;
                check_ = check_screen_deck(deck_);
                build();
            }
        }
    }

    // What the status line says about the field just left.
    void tell_about(const FieldRef& left) {
        for (const FieldNote& p : check_.problems) {
            if (p.field == left) return say(Tone::Error, p.text);
        }
        for (const FieldNote& w : check_.warnings) {
            const bool load = left.kind == FieldKind::Load || left.kind == FieldKind::Pressure;
            if (w.field == left || (load && w.field.kind == FieldKind::Load)) {
                return say(Tone::Warning, w.text);
            }
        }
        for (const FieldNote& p : check_.problems) {
            if (p.field.kind == FieldKind::None) return say(Tone::Error, p.text);
        }
        say(Tone::Info, "");
    }

    void move_to(const FieldRef& target) {
        const FieldRef left = current_;
        form_driver(form_, REQ_BEG_LINE);  // a long value shows from its start when left
        commit();
        tell_about(left);
        current_ = target;
        const int before = top_point_;
        scroll_to_current();
        if (top_point_ != before || field_of(target) == nullptr) {
            build();
        } else {
            enter(target);
        }
    }

    void step(int direction) {
        const std::vector<FieldRef> order = field_order(deck_);
        auto at = std::find(order.begin(), order.end(), current_);
        std::ptrdiff_t k = at - order.begin() + direction;
        k = std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(order.size()) - 1);
        move_to(order[static_cast<std::size_t>(k)]);
    }

    // Up and down: the same column of the row above or below in the tables, else the field
    // before or after.
    void vertical(int direction) {
        const std::vector<FieldRef> order = field_order(deck_);
        const FieldRef same{current_.kind, current_.index + direction};
        const bool table = current_.index > 0;
        if (table && std::find(order.begin(), order.end(), same) != order.end()) return move_to(same);
        auto at = std::find(order.begin(), order.end(), current_);
        std::ptrdiff_t k = at - order.begin();
        // Leave the row: past every field of the same table row.
        auto same_row = [&](std::ptrdiff_t j) {
            const FieldRef& f = order[static_cast<std::size_t>(j)];
            return table && f.index == current_.index && is_layer(f.kind) == is_layer(current_.kind);
        };
        do {
            k += direction;
        } while (k >= 0 && k < static_cast<std::ptrdiff_t>(order.size()) && same_row(k));
        k = std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(order.size()) - 1);
        move_to(order[static_cast<std::size_t>(k)]);
    }

    void toggle_wheels(float code) {
        deck_.wheels = code;
        check_ = check_screen_deck(deck_);
        if (FIELD* field = field_of(current_)) set_field_buffer(field, 0, wheels_text(code).c_str());
        tell_about(current_);
    }

    void add_point() {
        commit();
        if (static_cast<int>(deck_.points.size()) >= kPointCapacity) {
            return say(Tone::Error, "a deck holds at most " + std::to_string(kPointCapacity) + " points");
        }
        const bool on_point = current_.kind == FieldKind::Depth || current_.kind == FieldKind::Distance;
        const int at = on_point ? current_.index : static_cast<int>(deck_.points.size());
        deck_.points.insert(deck_.points.begin() + at, PointTexts{});
        check_ = check_screen_deck(deck_);
        current_ = {FieldKind::Depth, at + 1};
        say(Tone::Info, "point " + std::to_string(at + 1) + " added: type its depth and distance");
        build();
    }

    void delete_point() {
        if (current_.kind != FieldKind::Depth && current_.kind != FieldKind::Distance) {
            return say(Tone::Error, "move to a point's depth or distance to delete the point");
        }
        const int gone = current_.index;
        deck_.points.erase(deck_.points.begin() + (gone - 1));
        check_ = check_screen_deck(deck_);
        const int points = static_cast<int>(deck_.points.size());
        current_ = points == 0 ? FieldRef{FieldKind::Wheels, 0}
                               : FieldRef{FieldKind::Depth, std::min(gone, points)};
        say(Tone::Info, "point " + std::to_string(gone) + " deleted");
        build();
    }

    // Saves when the deck has no problem. Returns whether it was saved.
    bool save() {
        const FieldRef left = current_;
        commit();
        if (!check_.problems.empty()) {
            const FieldNote& first = check_.problems.front();
            say(Tone::Error, "cannot save: " + first.text);
            if (first.field.kind != FieldKind::None && !(first.field == left)) {
                current_ = first.field;
                build();
            }
            return false;
        }
        if (confirm_overwrite_) {
            const int answer = ask(deck_file_.filename().string() +
                                       " did not read cleanly. Replace it? The old one is kept as " +
                                       deck_file_.filename().string() + ".bak. y: yes  n: no",
                                   "yn");
            if (answer != 'y') {
                say(Tone::Info, "not saved");
                return false;
            }
        }
        const bool had_deck = std::filesystem::exists(deck_file_);
        const SaveOutcome outcome = save_deck(deck_text(check_.numbers), deck_file_, installed_gauss_);
        if (outcome.error) {
            say(Tone::Error, "cannot save: " + *outcome.error);
            return false;
        }
        saved_ = deck_;
        confirm_overwrite_ = false;
        std::string text = "saved " + deck_file_.filename().string();
        if (had_deck) text += " (the previous deck is kept as " + deck_file_.filename().string() + ".bak)";
        for (const std::string& note : outcome.notes) text += "; " + note;
        say(Tone::Info, text);
        return true;
    }

    // Esc: quits at once without changes, else asks. Returns whether to end.
    bool quit() {
        commit();
        if (!modified()) return true;
        const int answer = ask("Unsaved changes. y: save and quit  n: quit without saving  Esc: go back",
                               std::string("yn") + static_cast<char>(kEscape));
        if (answer == 'n') return true;
        if (answer == 'y') return save();
        say(Tone::Info, "");
        return false;
    }

    // --- pasting ---------------------------------------------------------------------------

    // The keys up to the end of a paste (its start mark already read), line ends as '\n'.
    // Nothing on a stop.
    std::optional<std::string> take_paste() {
        std::string text;
        int quiet = 0;
        for (;;) {
            const int key = getch();
            if (stop_signal_ != 0) return std::nullopt;
            if (key == kPasteEnd) return text;
            if (key == ERR) {
                quiet += kKeyWait;
                if (quiet >= kPasteGiveUp) return text;
                continue;
            }
            quiet = 0;
            if (line_end(key)) {
                text += '\n';
            } else if (key == '\t') {
                text += ' ';
            } else if (key >= 32 && key < 127) {
                text += static_cast<char>(key);
            }
        }
    }

    // Pasted text goes into the current field up to its first line end; what follows is not
    // taken, never into the next fields, and the status line says so. A line end closing the
    // paste (a copied line) is no second line.
    void paste(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (current_.kind == FieldKind::Wheels) {
            return say(Tone::Error, "nothing is pasted into the wheels: Space, 1 or 2 choose them");
        }
        const std::size_t end = text.find('\n');
        for (std::size_t k = 0; k < text.size() && k < end; ++k) {
            if (!type(static_cast<unsigned char>(text[k]))) return;
        }
        if (end != std::string::npos) several_lines();
    }

    // Types one character into the current field; a full field refuses it and says so.
    bool type(int key) {
        if (form_driver(form_, key) != E_REQUEST_DENIED) return true;
        say(Tone::Error, too_long(current_) + ": what came after them was not taken");
        return false;
    }

    void several_lines() {
        commit();
        say(Tone::Error, "several lines pasted: " + field_name(current_) +
                             " took only the first; the rest was not taken");
    }

    // More keys already waiting: they came with the key just read, faster than anyone types.
    bool more_waiting() {
        timeout(0);
        const int key = getch();
        timeout(kKeyWait);
        if (key == ERR) return false;
        ungetch(key);
        return true;
    }

    // A line end typed with more keys right behind it is a paste of several lines by a terminal
    // without paste marks: the field ends at the line end and the rest of the burst is dropped
    // (until the keys pause), rather than typed into the fields that follow. Only line ends and
    // blanks behind it (a line copied with "\r\n") are one line end. Returns whether it was
    // such a paste.
    bool drop_rest_of_burst() {
        if (!more_waiting()) return false;
        bool more_lines = false;
        timeout(kPasteGap);
        for (int key = getch(); key != ERR && stop_signal_ == 0; key = getch()) {
            more_lines = more_lines || !(line_end(key) || key == ' ' || key == '\t');
        }
        timeout(kKeyWait);
        if (more_lines) several_lines();
        return more_lines;
    }

    void handle(int key) {
        if (line_end(key) && drop_rest_of_burst()) return;
        switch (key) {
            case '\t': return step(1);
            case KEY_BTAB: return step(-1);
            case KEY_DOWN: return vertical(1);
            case KEY_UP: return vertical(-1);
            case KEY_F(2):
            case kCtrlS: save(); return;
            case KEY_F(3): return add_point();
            case KEY_F(4): return delete_point();
            default: break;
        }
        if (current_.kind == FieldKind::Wheels) {
            if (key == ' ' || line_end(key) || key == KEY_LEFT || key == KEY_RIGHT) {
                toggle_wheels(deck_.wheels == 1.0f ? 2.0f : 1.0f);
            } else if (key == '1' || key == '2') {
                toggle_wheels(key == '1' ? 1.0f : 2.0f);
            }
            return;
        }
        switch (key) {
            case '\n':
            case '\r':
            case KEY_ENTER: return step(1);
            case KEY_LEFT: form_driver(form_, REQ_LEFT_CHAR); return;
            case KEY_RIGHT: form_driver(form_, REQ_RIGHT_CHAR); return;
            case KEY_HOME: form_driver(form_, REQ_BEG_LINE); return;
            case KEY_END: form_driver(form_, REQ_END_LINE); return;
            case KEY_BACKSPACE:
            case 127:
            case 8: form_driver(form_, REQ_DEL_PREV); return;
            case KEY_DC: form_driver(form_, REQ_DEL_CHAR); return;
            case kCtrlU:
                form_driver(form_, REQ_CLR_FIELD);
                return;
            default: break;
        }
        if (key >= 32 && key < 127) type(key);
    }

    std::filesystem::path deck_file_;
    std::filesystem::path installed_gauss_;
    const volatile std::sig_atomic_t& stop_signal_;
    ScreenDeck deck_;
    ScreenCheck check_;
    ScreenDeck saved_;  // the deck as opened or last saved
    bool confirm_overwrite_ = false;  // the deck read with a problem: ask before replacing it
    FieldRef current_{FieldKind::LayerCount, 0};
    int top_point_ = 1;
    FORM* form_ = nullptr;
    std::vector<FIELD*> fields_;
    std::vector<Placed> placed_;
    Tone tone_ = Tone::Info;
    std::string status_;
};

}  // namespace

FormEnd run_form(const std::filesystem::path& deck_file,
                 const std::filesystem::path& installed_gauss,
                 const volatile std::sig_atomic_t& stop_signal) {
    timeout(kKeyWait);
    const PasteMarks marks;
    FormScreen screen(deck_file, installed_gauss, stop_signal);
    return screen.run();
}
