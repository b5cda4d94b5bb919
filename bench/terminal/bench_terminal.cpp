// The terminal front end, measured in real terminals:
//   start to first screen: kobri -t against vim -u NONE in the same tmux,
//     the median of fresh processes, each until the pane shows the file's
//     first line;
//   a key typed in a 50 MB text: from the key's byte written to the
//     terminal to the last byte of the redraw it causes (median);
//   bytes sent per scrolled row, against the UTF-8 bytes of the row's text.
// The editor's own figures need its main loop drawing through the terminal
// Screen; the terminal Screen alone (termscreen_probe) is measured as well.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"

namespace {

using bench::Clock;
constexpr int kRuns = 7;      // fresh processes per program for the start
constexpr int kKeys = 21;     // keys timed in the large text
constexpr int kScrolls = 40;  // rows scrolled for the byte count
constexpr int kRows = 30, kCols = 100;
constexpr int kQuietMs = 150;       // no output this long: the redraw is over
constexpr int kDeadlineMs = 20000;  // a program that never shows its screen
constexpr size_t kLargeText = 50u << 20;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A program on a pseudo-terminal of its own, read byte for byte.
struct Pty {
    pid_t pid = -1;
    int fd = -1;
    std::string out;  // everything read so far

    bool spawn(const std::string& cmd) {
        struct winsize ws = {kRows, kCols, 0, 0};
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("BGI_DISPLAY");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }
    // Reads until nothing comes for quiet_ms; the time of the last byte.
    Clock::time_point drain(int quiet_ms, size_t* bytes = nullptr) {
        Clock::time_point last = Clock::now();
        size_t got = 0;
        for (;;) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, quiet_ms) <= 0) break;
            char buf[65536];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
            got += size_t(n);
            last = Clock::now();
        }
        if (bytes != nullptr) *bytes = got;
        return last;
    }
    // Reads until the output holds text; false at the deadline.
    bool wait_for(const std::string& text) {
        auto end = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (out.find(text) == std::string::npos) {
            if (Clock::now() > end) return false;
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            out.append(buf, size_t(n));
        }
        return true;
    }
    void type(const std::string& keys) { (void)!write(fd, keys.data(), keys.size()); }
    ~Pty() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0) close(fd);
    }
};

// A control-mode client of a tmux server (tmux -C): commands go in on one
// pipe and their output comes back between %begin and %end, with no
// process started per command, so the pane can be polled finely.
struct TmuxControl {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;

    bool open(const std::string& sock) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execlp("tmux", "tmux", "-u", "-S", sock.c_str(), "-C", "attach", "-t", "0",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
        if (to == nullptr || from == nullptr) return false;
        // The attach answers first, as a command of its own.
        char line[8192];
        while (std::fgets(line, sizeof line, from) != nullptr)
            if (std::strncmp(line, "%end", 4) == 0 || std::strncmp(line, "%error", 6) == 0)
                return true;
        return false;
    }
    // The output of one command ("" on an error).
    std::string command(const std::string& c) {
        std::fprintf(to, "%s\n", c.c_str());
        std::fflush(to);
        std::string outp;
        bool inside = false;
        char line[8192];
        while (std::fgets(line, sizeof line, from) != nullptr) {
            if (std::strncmp(line, "%begin", 6) == 0) {
                inside = true;
                outp.clear();
            } else if (inside && (std::strncmp(line, "%end", 4) == 0 ||
                                  std::strncmp(line, "%error", 6) == 0)) {
                return outp;
            } else if (inside) {
                outp += line;
            }
        }
        return outp;
    }
    // The client leaves when its input ends; the server stays for kill-server.
    ~TmuxControl() {
        if (to != nullptr) std::fclose(to);
        if (from != nullptr) std::fclose(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

// Start to first screen in one tmux: fresh processes of each command in
// turn, round after round, each timed from its start until the pane shows
// marker; the median of each.
std::vector<double> tmux_start(TmuxControl& tmux, const std::vector<std::string>& cmds,
                               const std::string& marker) {
    std::vector<std::vector<double>> times(cmds.size());
    for (int i = 0; i < kRuns; ++i) {
        for (size_t c = 0; c < cmds.size(); ++c) {
            // A window of its own for each run, beside the first that keeps
            // the session.
            const std::string win = ":run" + std::to_string(i) + "-" + std::to_string(c);
            auto t0 = Clock::now();
            tmux.command("new-window -d -n " + win.substr(1) + " \"" + cmds[c] + "\"");
            bool shown = false;
            while (ms(Clock::now() - t0) < kDeadlineMs) {
                if (tmux.command("capture-pane -p -t " + win).find(marker) != std::string::npos) {
                    shown = true;
                    break;
                }
            }
            double took = ms(Clock::now() - t0);
            tmux.command("kill-window -t " + win);
            times[c].push_back(shown ? took : -1);
        }
    }
    std::vector<double> medians;
    for (auto& t : times)
        medians.push_back(std::find(t.begin(), t.end(), -1.0) != t.end() ? -1 : median(t));
    return medians;
}

// A key's redraw: from the write to the last byte it causes (median).
double key_redraw(Pty& p, const std::string& key, const std::string& back) {
    std::vector<double> times;
    for (int i = 0; i < kKeys; ++i) {
        p.drain(kQuietMs);
        auto t0 = Clock::now();
        p.type(i % 2 == 0 ? key : back);
        size_t n = 0;
        Clock::time_point last = p.drain(kQuietMs, &n);
        if (n == 0) return -1;  // the key drew nothing: no redraw to time
        if (i % 2 == 0) times.push_back(ms(last - t0));
    }
    return median(times);
}

// Bytes per scrolled row: the output of kScrolls scrolls against the UTF-8
// bytes of the rows that came into view.
double scroll_ratio(Pty& p, const std::string& key, const std::vector<std::string>& rows_in,
                    size_t* per_row) {
    size_t sent = 0, text = 0;
    for (int i = 0; i < kScrolls && size_t(i) < rows_in.size(); ++i) {
        p.drain(kQuietMs);
        size_t n = 0;
        p.type(key);
        p.drain(kQuietMs, &n);
        sent += n;
        text += rows_in[size_t(i)].size();
    }
    if (per_row != nullptr) *per_row = sent / kScrolls;
    return text > 0 ? double(sent) / double(text) : -1;
}

// Lines that fit a row: kanji, kana and ASCII, each different.
std::vector<std::string> letter_lines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("line " + std::to_string(i) + " 拝啓 新春の候、皆様にはお元気で" +
                        "お過ごしのことと存じます。 ascii text " + std::to_string(i * 7));
    return lines;
}

}  // namespace

int main() {
    // A peer that goes away must not take the benchmark with it.
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    char tmpl[] = "/tmp/bench-terminal-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;
    std::vector<std::string> lines = letter_lines(200);
    {
        std::string utf8;
        for (const std::string& l : lines) utf8 += l + "\n";
        FILE* f = std::fopen((dir + "/letter.utf8").c_str(), "wb");
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
        bench::run("iconv -f UTF-8 -t EUC-JP '" + dir + "/letter.utf8' > '" + dir + "/letter.txt'");
    }
    const std::string kobri = std::string("env DOSROOT=") + DRIVE_DIR + " " BIN_DIR "/kobri -t ";
    const std::string probe = BIN_DIR "/termscreen_probe ";
    const bool drive = access((std::string(DRIVE_DIR) + "/kanji/k16jis1.fnt").c_str(), R_OK) == 0;
    std::printf("terminal front end (%dx%d, median of %d fresh processes / %d keys):\n", kCols,
                kRows, kRuns, kKeys);

    // Start to first screen, in one tmux.
    const std::string sock = dir + "/tmux.sock";
    bench::run("LANG=C.UTF-8 tmux -S " + sock + " -f /dev/null new-session -d -x " +
               std::to_string(kCols) + " -y " + std::to_string(kRows) + " 'sleep 600'");
    const std::string first = "line 0 拝啓";
    double vim = -1, probe_start = -1, kobri_start = -1;
    {
        TmuxControl tmux;
        if (tmux.open(sock)) {
            std::vector<std::string> cmds = {"cd " + dir + " && vim -u NONE letter.utf8",
                                             "cd " + dir + " && " + probe + "letter.txt"};
            if (drive) cmds.push_back("cd " + dir + " && env -u DISPLAY " + kobri + "letter.txt");
            std::vector<double> m = tmux_start(tmux, cmds, first);
            vim = m[0];
            probe_start = m[1];
            if (drive) kobri_start = m[2];
        }
    }
    bench::run("tmux -S " + sock + " kill-server");
    std::printf(
        "  start to first screen: vim -u NONE %.1f ms; terminal Screen alone %.1f ms "
        "(ratio %.2f)\n",
        vim, probe_start, vim > 0 ? probe_start / vim : -1);
    if (kobri_start > 0)
        std::printf("  start to first screen: kobri -t %.1f ms, ratio to vim %.2f (limit 2)\n",
                    kobri_start, kobri_start / vim);
    else
        std::printf(
            "  start to first screen: kobri -t showed no text within %d ms (%s)\n", kDeadlineMs,
            drive ? "its main loop does not draw in the terminal yet" : "no drive: make drive");

    // Bytes per scrolled row: the rows after the first screen come in.
    std::vector<std::string> rows_in(lines.begin() + (kRows - 2), lines.end());
    {
        Pty p;
        p.spawn("cd " + dir + " && " + probe + "letter.txt");
        if (p.wait_for("probe ")) {
            size_t per_row = 0;
            double r = scroll_ratio(p, "j", rows_in, &per_row);
            std::printf(
                "  bytes per scrolled row, terminal Screen alone: %zu bytes for %zu of "
                "text, ratio %.2f (limit 2)\n",
                per_row, rows_in[0].size(), r);
        }
    }
    if (drive) {
        Pty p;
        p.spawn("cd " + dir + " && " + kobri + "letter.txt");
        if (p.wait_for("CURSOR")) {
            for (int i = 0; i < kRows - 3; ++i) p.type("\x1b[B");  // the caret to the last row
            size_t per_row = 0;
            double r = scroll_ratio(p, "\x1b[B", rows_in, &per_row);
            std::printf(
                "  bytes per scrolled row, kobri -t: %zu bytes for %zu of text, ratio "
                "%.2f (limit 2)\n",
                per_row, rows_in[0].size(), r);
        }
    }
    {
        Pty p;
        p.spawn("cd " + dir + " && vim -u NONE letter.utf8");
        if (p.wait_for("line 0")) {
            p.type(std::to_string(kRows - 2) + "G");  // to the last row: each j then scrolls
            size_t per_row = 0;
            std::vector<std::string> vim_rows(lines.begin() + (kRows - 1), lines.end());
            double r = scroll_ratio(p, "j", vim_rows, &per_row);
            std::printf("  bytes per scrolled row, vim -u NONE: %zu bytes, ratio %.2f\n", per_row,
                        r);
        }
    }

    // A key in a 50 MB text.
    if (drive) {
        std::vector<std::string> big = bench::manual_page_lines();
        size_t size = bench::write_repeated(dir + "/big.txt", big, kLargeText);
        Pty p;
        p.spawn("cd " + dir + " && " + kobri + "big.txt");
        if (size > 0 && p.wait_for("\x1b[") && p.wait_for("CURSOR")) {
            double t = key_redraw(p, "x", "u");
            std::printf("  a key (x, then u) in a %zu MB text: redraw %.2f ms (limit 5)\n",
                        size >> 20, t);
        } else {
            std::printf(
                "  a key in a 50 MB text: kobri -t showed no screen (its main loop does "
                "not draw in the terminal yet)\n");
        }
        Pty v;
        v.spawn("cd " + dir + " && vim -u NONE big.txt");
        if (v.wait_for("\x1b[")) {
            v.drain(1000);
            std::printf("  a key (x, then u) in the same text, vim -u NONE: %.2f ms\n",
                        key_redraw(v, "x", "u"));
        }
    }
    bench::run("rm -rf '" + dir + "'");
    return 0;
}
