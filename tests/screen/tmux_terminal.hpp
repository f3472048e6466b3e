#pragma once
// A terminal of its own for a program under test: a tmux server on a private socket with one
// window of a given size running a shell command. Keys go in with send-keys, the screen comes
// out with capture-pane; waiting is polling the screen (or a file) up to a time limit, never
// a fixed sleep.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace terl_test {

inline std::string quoted_for_shell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of a shell command ("" when it cannot be run).
inline std::string output_of(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

inline bool tmux_available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// Polls `ready` every 50 ms for up to `seconds`.
template <typename Ready>
bool eventually(Ready ready, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class TmuxTerminal {
public:
    // Starts `command` (a shell command line) in a window of width x height characters;
    // `socket` is the private server's socket file.
    TmuxTerminal(const std::filesystem::path& socket, const std::string& command, int width,
                 int height)
        : tmux_("tmux -S " + quoted_for_shell(socket.string()) + " ") {
        // No configuration file, no delay after Esc, and the window stays when the command
        // ends, so that its last words can still be read.
        run("-f /dev/null new-session -d -s test -x " + std::to_string(width) + " -y " +
            std::to_string(height) + " " + quoted_for_shell(command) +
            " \\; set-option -s escape-time 0 \\; set-option -g remain-on-exit on");
    }
    ~TmuxTerminal() { run("kill-server"); }
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    // Keys by tmux's names ("Tab", "F2", "C-s", "Escape", "BSpace", "Space").
    void press(const std::vector<std::string>& keys) const {
        std::string line = "send-keys -t test";
        line += " --";
        for (const std::string& key : keys) {
            line += ' ';
            line += quoted_for_shell(key);
        }
        run(line);
    }

    // Text typed as it stands.
    void type(const std::string& text) const {
        run("send-keys -t test -l -- " + quoted_for_shell(text));
    }

    // Text pasted as a terminal pastes it: line ends sent as carriage returns, and between
    // the paste marks when the program has asked for them (bracketed paste).
    void paste(const std::string& text) const {
        run("set-buffer -b pasted -- " + quoted_for_shell(text));
        run("paste-buffer -p -d -b pasted -t test");
    }

    std::string screen() const {
        return output_of(tmux_ + "capture-pane -p -t test 2> /dev/null");
    }

    // The screen with its attributes as escape sequences (reverse video is "\x1b[7m").
    std::string screen_with_attributes() const {
        return output_of(tmux_ + "capture-pane -p -e -t test 2> /dev/null");
    }

    bool shows(const std::string& text, double seconds = 20.0) const {
        return eventually([&] { return screen().find(text) != std::string::npos; }, seconds);
    }

    bool no_longer_shows(const std::string& text, double seconds = 20.0) const {
        return eventually([&] { return screen().find(text) == std::string::npos; }, seconds);
    }

    void resize(int width, int height) const {
        run("resize-window -t test -x " + std::to_string(width) + " -y " + std::to_string(height));
    }

private:
    void run(const std::string& arguments) const {
        const std::string command = tmux_ + arguments + " > /dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }

    std::string tmux_;
};

}  // namespace terl_test
