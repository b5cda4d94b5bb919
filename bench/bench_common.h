// Pieces the benchmarks share: wall time, running a shell command, the best
// of a few runs, and a large Japanese text made from the Japanese manual
// pages (package manpages-ja), the same material every benchmark measures.
#pragma once
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The exit status of the shell command, or -1 when it did not exit.
inline int run(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The shortest wall time of runs calls of f, or -1 when a call returned false.
inline double best_of(int runs, const std::function<bool()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        if (!f()) return -1;
        double t = seconds_since(t0);
        if (t < best) best = t;
    }
    return best;
}

// The lines of the Japanese manual pages in EUC-JP, each as read (with its
// line end; a line over 4095 bytes comes in pieces); empty when there are
// none.
inline std::vector<std::string> manual_page_lines() {
    std::vector<std::string> lines;
    FILE* in = popen(
        "for f in /usr/share/man/ja/man*/*; do zcat -f \"$f\" 2>/dev/null; done | "
        "iconv -c -f UTF-8 -t EUC-JP 2>/dev/null",
        "r");
    if (in == nullptr) return lines;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, in) != nullptr) lines.emplace_back(buf);
    pclose(in);
    return lines;
}

// Writes the lines over and over to path until it holds at least bytes;
// returns the size written, 0 when it could not write or there are no lines.
inline size_t write_repeated(const std::string& path, const std::vector<std::string>& lines,
                             size_t bytes) {
    size_t total = 0;
    for (const std::string& l : lines) total += l.size();
    if (total == 0) return 0;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    size_t written = 0;
    while (written < bytes) {
        for (const std::string& l : lines) {
            std::fwrite(l.data(), 1, l.size(), out);
            written += l.size();
            if (written >= bytes) break;
        }
    }
    return std::fclose(out) == 0 ? written : 0;
}

}  // namespace bench
