// Benchmark of the editor: load and save of a 10 MB EUC-JP text by the kobri
// binary (headless, a key script that saves and leaves) against iconv's
// conversion of the same file, and the time of a full redrawscreen of a
// screen of kanji.  Prints the numbers; it checks nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "linestore.h"
#include "startup.h"
#include "state.h"

namespace {

constexpr size_t kTextBytes = 10u * 1024 * 1024;  // size of the generated text
constexpr size_t kMaxLine = 119;                  // lines stay under the JIS reader's break
constexpr int kRuns = 3;                          // best of this many runs
constexpr int kRedraws = 200;                     // redrawscreen calls timed

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// Builds the text from the Japanese manual pages: UTF-8 sources turned into
// EUC-JP, lines under 120 bytes without one-byte katakana or JIS X 0212,
// repeated until the text has kTextBytes.
bool make_text(const std::string& path) {
    FILE* in = popen(
        "for f in /usr/share/man/ja/man*/*; do zcat -f \"$f\" 2>/dev/null; done | "
        "iconv -c -f UTF-8 -t EUC-JP 2>/dev/null",
        "r");
    if (in == nullptr) return false;
    std::vector<std::string> lines;
    char buf[4096];
    size_t total = 0;
    while (std::fgets(buf, sizeof buf, in) != nullptr) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l.size() > kMaxLine) continue;
        bool ok = true;
        for (size_t i = 0; i < l.size() && ok; ++i) {
            unsigned char c = static_cast<unsigned char>(l[i]);
            if (c == 0x8E || c == 0x8F || c == 0xFF || c == 0 || c == '\t' || c == 0x1B) ok = false;
            if (c >= 0x80) ++i;
        }
        if (!ok) continue;
        lines.push_back(l);
        total += l.size() + 1;
    }
    pclose(in);
    if (lines.empty()) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    size_t written = 0;
    while (written < kTextBytes) {
        for (const std::string& l : lines) {
            std::fwrite(l.data(), 1, l.size(), out);
            std::fputc('\n', out);
            written += l.size() + 1;
            if (written >= kTextBytes) break;
        }
    }
    std::fclose(out);
    std::printf("text: %zu bytes from %zu distinct manual-page lines (%zu bytes)\n", written,
                lines.size(), total);
    return true;
}

int run(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Best wall time of kobri loading work.txt and leaving through the script.
double time_kobri(const std::string& dir, const std::string& text, const std::string& script,
                  const char* what) {
    std::string keys = dir + "/keys-" + what;
    FILE* k = std::fopen(keys.c_str(), "w");
    std::fputs(script.c_str(), k);
    std::fclose(k);
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        run("cp '" + text + "' '" + dir + "/work.txt'");
        auto t0 = Clock::now();
        int st = run("cd '" + dir + "' && DOSROOT='" DRIVE_DIR "' BGI_DISPLAY=headless BGI_KEYS='" +
                     keys + "' '" BIN_DIR "/kobri' work.txt >/dev/null");
        double t = seconds_since(t0);
        if (st != 0) {
            std::printf("kobri %s: exit status %d\n", what, st);
            return -1;
        }
        if (t < best) best = t;
    }
    return best;
}

double time_iconv(const std::string& dir, const std::string& text) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = Clock::now();
        run("iconv -f EUC-JP -t ISO-2022-JP '" + text + "' > '" + dir + "/iconv.jis'");
        double t = seconds_since(t0);
        if (t < best) best = t;
    }
    return best;
}

// A full redraw of a screen whose every row is 40 kanji, mostly level 1 with
// a few level-2 ones read from the file each time.
double time_redraw() {
    setenv("DOSROOT", DRIVE_DIR, 1);
    setenv("BGI_DISPLAY", "headless", 1);
    unsetenv("KANJI");
    display_reset();
    fonts_reset();
    linestore_reset();
    convert_titles();
    Init_SJIS();
    create_store();
    for (int r = 0; r <= last_row; ++r) {
        std::string row(80, ' ');
        for (int c = 0; c < 40; ++c) {
            int code =
                (c % 10 == 9) ? 0x5021 + r * 256 + c : 0x3021 + (r * 3 + c / 20) * 256 + c % 94;
            row[2 * c] = static_cast<char>(((code >> 8) & 0x7F) | 0x80);
            row[2 * c + 1] = static_cast<char>((code & 0x7F) | 0x80);
        }
        insert_line(store_lines(), row);
    }
    pos.cur_line = pos.top_line = first_line();
    auto t0 = Clock::now();
    for (int i = 0; i < kRedraws; ++i) {
        cleardevice();
        redrawscreen();
    }
    double t = seconds_since(t0) / kRedraws;
    closegraph();
    return t;
}

}  // namespace

int main() {
    if (!exists(std::string(DRIVE_DIR) + "/kanji/k16jis1.fnt")) {
        std::printf(
            "bench_editor: no font files under %s/kanji (run make drive); nothing measured\n",
            DRIVE_DIR);
        return 0;
    }
    char tmpl[] = "/tmp/bench-editor-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) return 1;
    std::string dir = d;
    std::string text = dir + "/big.euc";
    if (!make_text(text)) {
        std::printf(
            "bench_editor: no Japanese manual pages (package manpages-ja); load/save not "
            "measured\n");
    } else {
        double euc = time_kobri(dir, text, "<Alt-w><F9>", "euc");
        double jis = time_kobri(dir, text, "<F6><Alt-z>", "jis");
        double conv = time_iconv(dir, text);
        std::printf("kobri load + EUC save + exit: %.3f s\n", euc);
        std::printf("kobri load + JIS save + exit: %.3f s\n", jis);
        std::printf("iconv EUC-JP -> ISO-2022-JP:  %.3f s\n", conv);
        if (conv > 0 && jis > 0)
            std::printf("ratio kobri JIS / iconv:       %.2f (target at most 2)\n", jis / conv);
    }
    double redraw = time_redraw();
    std::printf("redrawscreen of %d rows of 40 kanji: %.3f ms\n", last_row + 1, redraw * 1000.0);
    run("rm -rf '" + dir + "'");
    return 0;
}
