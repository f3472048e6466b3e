// dazuvav: the input screen that prepares the deck "TERLOMA.in" of the current folder for the
// analysis program. Exit status: 0 after Esc, 1 on an internal error, 2 when standard input
// or output is not a terminal or the terminal cannot be used, 128 + the signal's number after
// Ctrl-C (130) or a signal that ends it; the terminal is restored in every case.

#include <ncurses.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "installed_files.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "form_screen.hpp"

using namespace terl::classic;

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int number) { stop_signal = number; }

// The terminal in screen mode for as long as it lives; restored however the screen ends.
class ScreenMode {
public:
    explicit ScreenMode(SCREEN* screen) : screen_(screen) {
        raw();  // Ctrl-S and Ctrl-C arrive as keys
        noecho();
        keypad(stdscr, TRUE);
        set_escdelay(25);
    }
    ~ScreenMode() {
        endwin();
        delscreen(screen_);
    }
    ScreenMode(const ScreenMode&) = delete;
    ScreenMode& operator=(const ScreenMode&) = delete;

private:
    SCREEN* screen_;
};

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("dazuvav: takes no arguments; it edits TERLOMA.in in the current folder\n", stderr);
        return 2;
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        const std::string examples = installed_file("examples").string();
        std::fprintf(stderr,
                     "dazuvav: standard input and output must be a terminal: it is a full-screen "
                     "program (write TERLOMA.in with an editor instead; %s holds three decks)\n",
                     examples.c_str());
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);

    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "dazuvav: cannot use this terminal (TERM=%s)\n", term ? term : "");
        return 2;
    }
    FormEnd end = FormEnd::Quit;
    try {
        const ScreenMode mode(screen);
        end = run_form(kDeckFile, installed_file("gauss.qua"), stop_signal);
    } catch (const ErrorStopped& stop) {
        std::fprintf(stderr, "dazuvav: %s\n", stop.message.c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dazuvav: %s\n", error.what());
        return 1;
    }
    if (end == FormEnd::Interrupted) {
        std::fputs("dazuvav: interrupted; changes not saved are lost\n", stderr);
        return 128 + (stop_signal != 0 ? static_cast<int>(stop_signal) : SIGINT);
    }
    return 0;
}
