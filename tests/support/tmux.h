// A real terminal for tests: a tmux server of the test's own (its socket in
// a private directory) running sh in one pane, typed into with send-keys
// and read with capture-pane.  Waits poll the pane until a deadline.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "testfiles.h"

class Tmux {
  public:
    // A pane of cols x rows running sh in dir, with env (NAME=value words)
    // set for it; no display is named in it, nor the front end.
    Tmux(const std::string& dir, int cols, int rows, const std::string& env = "")
        : dir_(dir), socket_(dir + "/tmux.sock") {
        run("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) +
            " \"env -u BGI_DISPLAY -u TMUX -u DISPLAY -u WAYLAND_DISPLAY PS1='$ ' " + env +
            " sh\"");
        run("set-option -g status off");
        started_ = wait_for([](const std::string& s) { return s.find('$') != std::string::npos; });
    }
    ~Tmux() { run("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    bool started() const { return started_; }
    // Runs a tmux command on this server; its output.
    std::string run(const std::string& args) const {
        return run_shell(dir_, "LANG=C.UTF-8 tmux -S '" + socket_ + "' " + args).out;
    }
    // Types a line of shell and Enter.
    void type_line(const std::string& line) const {
        std::string quoted;
        for (char c : line) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        keys("-l '" + quoted + "'");
        keys("Enter");
    }
    // send-keys with its own arguments (key names, or -l literal text).
    void keys(const std::string& args) const { run("send-keys -t 0 " + args); }
    // The pane's text now.
    std::string screen() const { return run("capture-pane -p -t 0"); }
    // Polls the pane until pred holds (true) or the deadline passes (false).
    bool wait_for(const std::function<bool(const std::string&)>& pred,
                  std::chrono::seconds deadline = std::chrono::seconds(20)) const {
        auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            if (pred(screen())) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool wait_text(const std::string& text) const {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // The process id of the program the pane's shell runs now ("" when none).
    std::string program_pid() const {
        std::string shell = run("display-message -p -t 0 '#{pane_pid}'");
        shell = shell.substr(0, shell.find('\n'));
        std::string pid = run_shell(dir_, "pgrep -n -P " + shell).out;
        return pid.substr(0, pid.find('\n'));
    }
    void resize(int cols, int rows) const {
        run("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }

  private:
    std::string dir_;
    std::string socket_;
    bool started_ = false;
};

// Whether tmux can be run here.
inline bool has_tmux() { return run_shell("/", "command -v tmux").status == 0; }

// Line n (0 the first) of a captured pane, without its trailing blanks.
inline std::string pane_line(const std::string& screen, int n) {
    size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = screen.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    size_t end = screen.find('\n', at);
    std::string l = screen.substr(at, end == std::string::npos ? end : end - at);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l;
}

// Whether the last occurrence of word in a capture with escapes
// (capture-pane -e) is drawn with the SGR attribute code ("7" reverse, "4"
// underline) set since the last reset before it.
inline bool attribute_before(const std::string& esc, const std::string& word,
                             const std::string& code) {
    size_t at = esc.rfind(word);
    if (at == std::string::npos) return false;
    bool on = false;
    for (size_t p = esc.find("\x1b[", 0); p != std::string::npos && p < at;
         p = esc.find("\x1b[", p + 1)) {
        size_t end = esc.find('m', p);
        if (end == std::string::npos || end > at) break;
        std::string params = esc.substr(p + 2, end - p - 2) + ";";
        for (size_t q = 0, n; (n = params.find(';', q)) != std::string::npos; q = n + 1) {
            std::string v = params.substr(q, n - q);
            if (v == "" || v == "0" || v == "2" + code) on = false;
            if (v == code) on = true;
        }
    }
    return on;
}
