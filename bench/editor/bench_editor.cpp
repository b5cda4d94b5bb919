// Benchmark of the editor on EUC-JP text of 50 MB and 200 MB (or the sizes
// in BENCH_EDITOR_MB, e.g. "50,200,800") made from the Japanese manual
// pages, each figure the median of fresh processes run in turn beside its
// peer's: the kobri binary's load (open, then F9) against cat and vim -es,
// the load's time per MB at each size (linear when it stays the same), its
// peak memory
// per byte of file beyond the start-up base and per line of a file of empty
// lines, load + JIS save against load + EUC save, a failed search over the
// whole text against one grep -c process, iconv's conversion for scale, the
// time of a full redrawscreen of a screen of kanji, a 10 MB line against a
// 10 MB file of 80-byte lines (load, e, a typed character, save), the cost
// of a typed key in a 1 MB line against one in an 80-byte line, and load +
// save of UTF-8 text with one character in a hundred held as an extra
// character against the same text without them (BENCH_EXTRAS_ONLY=1
// measures only those).  The saves are
// shown in processor time too, as their wall time holds the disk's.  Prints
// the numbers; it checks nothing.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "linestore.h"
#include "startup.h"
#include "state.h"
#include "textfile.h"
#include "textstore.h"
#include "window_screen.h"

namespace {

constexpr size_t kMB = 1024u * 1024;
constexpr size_t kDefaultSizes[] = {50 * kMB, 200 * kMB};  // the texts measured by default
constexpr size_t kEmptyLines = 5000000;                    // lines of the file of empty lines
constexpr size_t kMaxLine = 119;                           // lines as short as the manual pages'
constexpr int kRuns = 7;               // fresh processes a figure is the median of
constexpr int kRedraws = 200;          // redrawscreen calls timed
constexpr size_t kOneLine = 10 * kMB;  // the single line against lines of 80 bytes
constexpr size_t kTypedLine = kMB;     // the line typed into
constexpr int kTypedKeys = 2000;       // characters typed, each ended by Enter

using Clock = bench::Clock;
using bench::seconds_since;

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// Builds the text from the Japanese manual pages: lines under 120 bytes
// without one-byte katakana or JIS X 0212, repeated until the text has size
// bytes.
bool make_text(const std::string& path, size_t size) {
    std::vector<std::string> lines;
    size_t total = 0;
    for (std::string l : bench::manual_page_lines()) {
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l.size() > kMaxLine) continue;
        bool ok = true;
        for (size_t i = 0; i < l.size() && ok; ++i) {
            unsigned char c = static_cast<unsigned char>(l[i]);
            if (c == 0x8E || c == 0x8F || c == 0xFF || c == 0 || c == '\t' || c == 0x1B) ok = false;
            if (c >= 0x80) ++i;
        }
        if (!ok) continue;
        l += '\n';
        total += l.size();
        lines.push_back(std::move(l));
    }
    const size_t written = bench::write_repeated(path, lines, size);
    if (written == 0) return false;
    std::printf("text: %zu bytes from %zu distinct manual-page lines (%zu bytes)\n", written,
                lines.size(), total);
    return true;
}

// Processor time (user and system) of the finished children so far.
double children_cpu() {
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command; its wall time goes to *secs and its processor
// time to *cpu.
int run(const std::string& cmd, double* secs = nullptr, double* cpu = nullptr) {
    auto t0 = Clock::now();
    double c0 = children_cpu();
    int st = std::system(cmd.c_str());
    if (secs != nullptr) *secs = seconds_since(t0);
    if (cpu != nullptr) *cpu = children_cpu() - c0;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Peak resident size in KB of the command run alone under GNU time (a
// process forked from this one would count this one's pages); 0 when time
// is missing.
long peak_kb(const std::string& dir, const std::string& cmd) {
    std::string out = dir + "/peak";
    if (run("/usr/bin/time -f %M -o '" + out + "' sh -c \"" + cmd + "\" 2>/dev/null") != 0)
        return 0;
    FILE* f = std::fopen(out.c_str(), "r");
    long kb = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld", &kb) != 1) kb = 0;
        std::fclose(f);
    }
    return kb;
}

std::string kobri_cmd(const std::string& dir, const std::string& keys, const std::string& file,
                      const char* opts = "", const std::string& root = DRIVE_DIR) {
    return "cd '" + dir + "' && DOSROOT='" + root + "' BGI_DISPLAY=headless BGI_KEYS='" + keys +
           "' exec '" BIN_DIR "/kobri' " + opts + " '" + file + "' >/dev/null";
}

std::string put_keys(const std::string& dir, const char* what, const std::string& script) {
    std::string keys = dir + "/keys-" + what;
    FILE* k = std::fopen(keys.c_str(), "w");
    std::fputs(script.c_str(), k);
    std::fclose(k);
    return keys;
}

// A command timed against others, with what runs before it (untimed) and
// the median of its wall and processor times.
struct Timed {
    Timed(std::string cmd, std::string before = "")
        : cmd(std::move(cmd)), before(std::move(before)) {}
    std::string cmd;
    std::string before;
    double wall = 0;
    double cpu = 0;
    bool failed = false;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs the commands in turn, kRuns rounds, each a fresh process, and keeps
// each one's median times: a slow spell of the machine falls on all of
// them alike, and the median, unlike the best, shows what a run costs.  A
// failed run leaves -1.
void median_in_turn(std::vector<Timed>& runs, int rounds = kRuns) {
    std::vector<std::vector<double>> walls(runs.size()), cpus(runs.size());
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            Timed& r = runs[k];
            if (r.failed) continue;
            if (!r.before.empty()) run(r.before);
            double t = 0, c = 0;
            if (run(r.cmd, &t, &c) != 0) {
                r.failed = true;
                continue;
            }
            walls[k].push_back(t);
            cpus[k].push_back(c);
        }
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        runs[k].wall = runs[k].failed ? -1 : median(walls[k]);
        runs[k].cpu = runs[k].failed ? -1 : median(cpus[k]);
    }
}

void ratio(const char* what, double a, const char* peer, double b, const char* target) {
    std::printf("  %-34s %8.3f s   %-22s %8.3f s   ratio %6.2f (%s)\n", what, a, peer, b,
                b > 0 ? a / b : 0.0, target);
}

// Median time of a failed search for needle over the whole text loaded in
// this process (the text core's search, as n runs it).
double time_search(const std::string& path, const char* needle) {
    store_reset();
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return -1;
    {
        LineReader reader(fp);
        LineBatch batch;
        reader.read_all(EUC, batch);
        insert_batch(0, batch);
    }
    std::fclose(fp);
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        int32_t l = 0, p = 0;
        auto t0 = Clock::now();
        bool found = find_text(needle, 0, 0, false, &l, &p);
        times.push_back(seconds_since(t0));
        if (found) std::printf("  (the search word is in the text at line %d)\n", l);
    }
    store_reset();
    return median(times);
}

// A row scrolled in at the bottom of the screen (Down on the bottom row of
// the text), per key: kobri drawing its headless picture against vim
// drawing on a pseudo-terminal, each the time of kScrollKeys Downs less
// the same start and quit without them, the median of fresh processes.
void measure_scroll(const std::string& dir, const std::string& text) {
    // Few enough keys that reading the key script stays a small part.
    constexpr int kScrollKeys = 3000;
    std::string downs;
    for (int i = 0; i < kScrollKeys; ++i) downs += "<Down>";
    std::string k_scroll = put_keys(dir, "scroll", downs + "<F9>");
    std::string k_quit = put_keys(dir, "scroll0", "<F9>");
    std::string v_scroll = dir + "/vim-scroll", v_quit = dir + "/vim-quit";
    {
        FILE* f = std::fopen(v_scroll.c_str(), "w");
        // j, which vim reads as one key whatever the timing of its input.
        for (int i = 0; i < kScrollKeys; ++i) std::fputc('j', f);
        std::fputs(":qa!\r", f);
        std::fclose(f);
        f = std::fopen(v_quit.c_str(), "w");
        std::fputs(":qa!\r", f);
        std::fclose(f);
    }
    auto vim = [&](const std::string& keys) {
        return "cd '" + dir +
               "' && TERM=xterm script -q -e -c \"stty rows 24 cols 80; vim -u NONE -N -i NONE -n "
               "'" +
               text + "'\" /dev/null < '" + keys + "' >/dev/null 2>&1";
    };
    if (run("command -v vim >/dev/null && command -v script >/dev/null") != 0) {
        std::printf("  scroll: vim or script missing; not measured\n");
        return;
    }
    std::vector<Timed> runs = {{kobri_cmd(dir, k_scroll, text)},
                               {kobri_cmd(dir, k_quit, text)},
                               {vim(v_scroll)},
                               {vim(v_quit)}};
    median_in_turn(runs);
    const double k1 = runs[0].wall, k0 = runs[1].wall, v1 = runs[2].wall, v0 = runs[3].wall;
    if (k1 < 0 || k0 < 0 || v1 < 0 || v0 < 0) {
        std::printf("  scroll: a run failed; not measured\n");
        return;
    }
    double kr = (k1 - k0) / kScrollKeys, vr = (v1 - v0) / kScrollKeys;
    std::printf("  %-34s %8.1f us  %-22s %8.1f us  ratio %6.2f (target at most 3)\n",
                "scrolled row (Down), headless", kr * 1e6, "vim on a pty", vr * 1e6,
                vr > 0 ? kr / vr : 0.0);
}

// The figures of one text size; the first size measured has the saves in
// other codes.
void measure(const std::string& dir, size_t size, bool first) {
    std::string text = dir + "/big.euc";
    if (!make_text(text, size)) {
        std::printf("bench_editor: no Japanese manual pages (package manpages-ja); not measured\n");
        return;
    }
    struct stat st;
    stat(text.c_str(), &st);
    const double bytes = static_cast<double>(st.st_size);
    std::printf("%zu MB text:\n", size / kMB);
    std::string quit = put_keys(dir, "quit", "<F9>");
    std::string euc = put_keys(dir, "euc", "<Alt-w><F9>");
    std::string jis = put_keys(dir, "jis", "<F6><Alt-z>");
    std::string search = put_keys(dir, "search", "/<F12>zzqqxx<Enter><Esc>k<F9>");
    std::string work = dir + "/work.txt";
    run("cat '" + text + "' >/dev/null");  // in the page cache for every peer

    run(": > '" + dir + "/empty.txt'");
    const long base_kb = peak_kb(dir, kobri_cmd(dir, quit, dir + "/empty.txt"));
    const long big_kb = peak_kb(dir, kobri_cmd(dir, quit, text));
    std::vector<Timed> loads = {{"cat '" + text + "' >/dev/null"},
                                {kobri_cmd(dir, quit, text)},
                                {"vim -es -u NONE -i NONE -N -c 'q!' '" + text + "' </dev/null"}};
    median_in_turn(loads);
    const double t_cat = loads[0].wall, t_load = loads[1].wall;
    ratio("kobri load (open, F9)", t_load, "cat FILE >/dev/null", t_cat,
          "target at most 8; 5 at 800 MB");
    ratio("kobri load (open, F9)", t_load, "vim -es (open, q!)", loads[2].wall,
          "target at most 0.5 at 800 MB");
    std::printf("  load per MB %.2f ms (the same at every size when linear)\n",
                t_load * 1000.0 / (bytes / kMB));
    std::printf(
        "  peak memory %ld KB, start-up base %ld KB: %.2f bytes per byte of file "
        "(target at most 1.3)\n",
        big_kb, base_kb, (big_kb - base_kb) * 1024.0 / bytes);

    // The saves in each code are timed in turn.  The UTF-8 and Shift_JIS
    // forms of the text (the first size only) are iconv's; each is loaded
    // and saved in its own code against the EUC-JP one and against iconv
    // converting the file.
    struct Other {
        const char* code;
        std::string file;
    };
    std::vector<Other> others;
    if (first) {
        for (const char* code : {"UTF-8", "SHIFT_JIS"}) {
            std::string file = dir + "/big." + code;
            run(std::string("iconv -f EUC-JP -t ") + code + " '" + text + "' > '" + file + "'");
            others.push_back({code, file});
        }
    }
    // The copy each save starts from is written out before the save is
    // timed, so a save does not wait for the disk to write back the copy.
    auto copy_of = [&](const std::string& from) {
        return "cp '" + from + "' '" + work + "' && sync";
    };
    std::vector<Timed> saves = {
        {kobri_cmd(dir, euc, work), copy_of(text)},
        {kobri_cmd(dir, jis, work), copy_of(text)},
        {"iconv -f EUC-JP -t ISO-2022-JP '" + text + "' > '" + dir + "/iconv.out'"}};
    for (const Other& o : others) {
        saves.push_back({kobri_cmd(dir, euc, work), copy_of(o.file)});
        saves.push_back({std::string("iconv -f ") + o.code + " -t EUC-JP '" + o.file + "' > '" +
                         dir + "/iconv.out'"});
    }
    median_in_turn(saves);
    const Timed& t_euc = saves[0];
    const Timed& t_jis = saves[1];
    ratio("kobri load + JIS save", t_jis.wall, "load + EUC save", t_euc.wall, "target at most 1.1");
    ratio("  the same, processor time", t_jis.cpu, "processor time", t_euc.cpu, "without the disk");

    std::vector<Timed> searches = {{"grep -c zzqqxx '" + text + "' >/dev/null; true"},
                                   {kobri_cmd(dir, search, text)}};
    median_in_turn(searches);
    double t_search = time_search(text, "zzqqxx");
    double t_search_ja = time_search(text, "\xB4\xC1\xBB\xFA\xA4\xCE\xCA\xD1\xB4\xB9");
    const double t_grep = searches[0].wall;
    ratio("failed search (ASCII word)", t_search, "grep -c process", t_grep, "target at most 1");
    ratio("failed search (kanji word)", t_search_ja, "grep -c process", t_grep, "target at most 1");
    std::printf("  kobri load + failed search through the keys %.3f s (load alone %.3f s)\n",
                searches[1].wall, t_load);

    for (size_t k = 0; k < others.size(); ++k) {
        const Timed& t_code = saves[3 + 2 * k];
        const Timed& t_conv = saves[4 + 2 * k];
        std::string what = std::string("kobri load + ") + others[k].code + " save";
        std::string peer = std::string("iconv ") + others[k].code + " -> EUC";
        ratio(what.c_str(), t_code.wall, "load + EUC save", t_euc.wall, "target at most 1.5");
        ratio("  the same, processor time", t_code.cpu, "processor time", t_euc.cpu,
              "without the disk");
        ratio(what.c_str(), t_code.wall, peer.c_str(), t_conv.wall, "target at most 2");
        run("rm -f '" + others[k].file + "'");
    }
    ratio("kobri load + JIS save", t_jis.wall, "iconv EUC-JP -> JIS", saves[2].wall, "for scale");
    if (first) measure_scroll(dir, text);
    run("rm -f '" + text + "' '" + work + "' '" + dir + "/iconv.out'");
}

// A drive like the prepared one whose kobri.rc holds the characters with
// no JIS X 0208 form ("extrachars on"): its kanji files are links to the
// prepared ones.
std::string drive_with_extras(const std::string& dir) {
    const std::string root = dir + "/drive-extras";
    run("rm -rf '" + root + "' && mkdir -p '" + root +
        "/kanji' && for f in '" DRIVE_DIR "'/kanji/*; do ln -s \"$f\" '" + root +
        "/kanji/'; done && rm -f '" + root +
        "/kanji/kobri.rc' && { cat '" DRIVE_DIR
        "/kanji/kobri.rc' 2>/dev/null; echo 'extrachars on'; } > '" +
        root + "/kanji/kobri.rc'");
    return root;
}

// Load + UTF-8 save of 50 MB of UTF-8 text where one character in a hundred
// has no JIS X 0208 form (500 distinct emoji and rare kanji), against the
// same text without them, both with the extra characters held; and the
// peak memory per byte of each.
void measure_extras(const std::string& dir) {
    const std::string euc = dir + "/extras.euc";
    if (!make_text(euc, kDefaultSizes[0])) return;
    const std::string plain = dir + "/plain.utf8", mixed = dir + "/extras.utf8";
    run("iconv -f EUC-JP -t UTF-8 '" + euc + "' > '" + plain + "'");
    {
        // Every hundredth character of the text becomes an extra one.
        FILE* in = std::fopen(plain.c_str(), "rb");
        FILE* out = std::fopen(mixed.c_str(), "wb");
        if (in == nullptr || out == nullptr) return;
        std::string buf(1 << 20, '\0'), o;
        size_t n, chars = 0, extra = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
            o.clear();
            for (size_t i = 0; i < n; ++i) {
                const unsigned char c = static_cast<unsigned char>(buf[i]);
                const bool starts = (c & 0xC0) != 0x80;
                if (starts && c != '\n' && ++chars % 100 == 0) {
                    // Skip the rest of this character and put an extra one.
                    size_t k = i + 1;
                    while (k < n && (static_cast<unsigned char>(buf[k]) & 0xC0) == 0x80) ++k;
                    const unsigned cp = (extra % 2 ? 0x1F300 : 0x20000) + (extra / 2) % 250;
                    ++extra;
                    o += {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)),
                          char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
                    i = k - 1;
                    continue;
                }
                o += buf[i];
            }
            std::fwrite(o.data(), 1, o.size(), out);
        }
        std::fclose(in);
        std::fclose(out);
    }
    const std::string root = drive_with_extras(dir);
    const std::string save = put_keys(dir, "save-utf8", "<Alt-w><F9>");
    const std::string quit = put_keys(dir, "quit-x", "<F9>");
    const std::string work = dir + "/work-x.txt";
    auto copy_of = [&](const std::string& from) {
        return "cp '" + from + "' '" + work + "' && sync";
    };
    std::vector<Timed> saves = {{kobri_cmd(dir, save, work, "", root), copy_of(mixed)},
                                {kobri_cmd(dir, save, work, "", root), copy_of(plain)}};
    median_in_turn(saves);
    std::printf("the 50 MB text in UTF-8, one character in a hundred with no JIS X 0208 form:\n");
    ratio("kobri load + save, 1% extra", saves[0].wall, "the text without them", saves[1].wall,
          "target at most 1.2");
    ratio("  the same, processor time", saves[0].cpu, "processor time", saves[1].cpu,
          "without the disk");
    run(": > '" + dir + "/empty.txt'");
    const long base_kb = peak_kb(dir, kobri_cmd(dir, quit, dir + "/empty.txt", "", root));
    struct stat st;
    for (const std::string& f : {mixed, plain}) {
        stat(f.c_str(), &st);
        const long kb = peak_kb(dir, kobri_cmd(dir, quit, f, "", root));
        std::printf("  %s: peak memory %ld KB: %.2f bytes per byte of file (target at most 1.3)\n",
                    f == mixed ? "with extra characters" : "without them", kb,
                    (kb - base_kb) * 1024.0 / static_cast<double>(st.st_size));
    }
    run("rm -rf '" + euc + "' '" + plain + "' '" + mixed + "' '" + work + "' '" + root + "'");
}

// Peak memory per line of a file of empty lines.
void measure_empty_lines(const std::string& dir) {
    std::string file = dir + "/empty-lines.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return;
    std::string lf(kEmptyLines, '\n');
    std::fwrite(lf.data(), 1, lf.size(), f);
    std::fclose(f);
    std::string quit = put_keys(dir, "quit", "<F9>");
    run(": > '" + dir + "/empty.txt'");
    const long base_kb = peak_kb(dir, kobri_cmd(dir, quit, dir + "/empty.txt"));
    const long kb = peak_kb(dir, kobri_cmd(dir, quit, file));
    std::printf(
        "%zu empty lines: peak memory %ld KB, base %ld KB: %.1f bytes per line (target at "
        "most 40)\n",
        kEmptyLines, kb, base_kb, (kb - base_kb) * 1024.0 / static_cast<double>(kEmptyLines));
    run("rm -f '" + file + "'");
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
    set_metrics();
    Init_SJIS();
    initscreen();
    set_screen(&window_screen());
    load_glyph_cache();
    create_store();
    for (int r = 0; r <= layout.last_row; ++r) {
        std::string row(80, ' ');
        for (int c = 0; c < 40; ++c) {
            int code =
                (c % 10 == 9) ? 0x5021 + r * 256 + c : 0x3021 + (r * 3 + c / 20) * 256 + c % 94;
            row[2 * c] = static_cast<char>(((code >> 8) & 0x7F) | 0x80);
            row[2 * c + 1] = static_cast<char>((code & 0x7F) | 0x80);
        }
        insert_line(store_lines(), row);
    }
    set_cur_and_top(first_line());
    auto t0 = Clock::now();
    for (int i = 0; i < kRedraws; ++i) {
        cleardevice();
        redrawscreen();
    }
    double t = seconds_since(t0) / kRedraws;
    closegraph();
    return t;
}

// A file of one line of size bytes (kanji and ASCII) and one of the same
// size in lines of 80 bytes: load, e, a typed character and a save each.
void measure_one_line(const std::string& dir) {
    const std::string unit = "\xB4\xC1\xBB\xFA and \xA4\xAB\xA4\xCA ";
    std::string one;
    while (one.size() < kOneLine) one += unit;
    std::string line80;
    while (line80.size() + unit.size() < 80) line80 += unit;
    line80.append(79 - line80.size(), 'x');
    line80 += '\n';
    std::string many;
    while (many.size() < one.size()) many += line80;
    const std::string one_file = dir + "/one-line.txt", many_file = dir + "/lines80.txt";
    const std::string one_work = dir + "/one-work.txt", many_work = dir + "/lines80-work.txt";
    for (auto [path, bytes] : {std::pair{one_file, one + "\n"}, std::pair{many_file, many}}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string keys = put_keys(dir, "one-line", "ea~q<Enter><Esc><Alt-w><F9>");
    std::vector<Timed> runs = {
        {kobri_cmd(dir, keys, one_work), "cp '" + one_file + "' '" + one_work + "' && sync"},
        {kobri_cmd(dir, keys, many_work), "cp '" + many_file + "' '" + many_work + "' && sync"}};
    median_in_turn(runs);
    std::printf("%zu MB in one line against lines of 80 bytes:\n", kOneLine / kMB);
    ratio("load, e, a character, save", runs[0].wall, "the same on 80-byte lines", runs[1].wall,
          "target at most 2");

    // Typing into the line near its start, in three set-ups.  With the
    // prompt line's input each character (~ makes it a letter as typed) is
    // ended by Enter; the drive is then used with a kobri.rc of its own
    // without "input inline" (where Enter with nothing pending would open a
    // line), once with wrap as the drive has it and once with wrap off.
    // With the drive's kobri.rc as it is (inline input), "ka" and Enter put
    // one kana at the caret.
    std::string line(kTypedLine, 'x');
    struct Setup {
        const char* what;
        const char* keys;  // one character typed
        bool prompt_line;  // the drive's kobri.rc without "input"
        bool wrap_off;
    };
    const Setup setups[] = {
        {"prompt-line input, wrap as the drive's kobri.rc", "~q<Enter>", true, false},
        {"prompt-line input, wrap off", "~q<Enter>", true, true},
        {"the drive's kobri.rc: inline input, wrap on", "ka<Enter>", false, false},
    };
    for (const Setup& u : setups) {
        std::string typed = "a";
        for (int i = 0; i < kTypedKeys; ++i) typed += u.keys;
        typed += "<Esc><F9>y";
        const std::string typing = put_keys(dir, "typing", typed);
        const std::string none = put_keys(dir, "no-typing", "a<Esc><F9>");
        // A drive of its own whose kanji files are links to the prepared
        // drive's, so what inline input learns stays out of that drive.
        const std::string root = dir + "/typing-drive";
        std::string filter = "cat";
        if (u.prompt_line)
            filter = u.wrap_off ? "grep -v -e '^input' -e '^wrap'" : "grep -v '^input'";
        run("rm -rf '" + root + "' && mkdir -p '" + root +
            "/kanji' && for f in '" DRIVE_DIR "'/kanji/*; do ln -sf \"$f\" '" + root +
            "/kanji/'; done && rm -f '" + root + "/kanji/kobri.rc' '" + root +
            "/kanji/phrases' && " + filter + " < '" DRIVE_DIR "/kanji/kobri.rc' > '" + root +
            "/kanji/kobri.rc'" +
            (u.wrap_off ? " && echo 'wrap off' >> '" + root + "/kanji/kobri.rc'" : std::string()));
        std::vector<Timed> t;
        for (const std::string& text : {line, std::string(80, 'x')}) {
            std::string path = dir + "/typed-" + std::to_string(text.size()) + ".txt";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr) return;
            std::fwrite(text.data(), 1, text.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
            t.emplace_back(kobri_cmd(dir, typing, path, "", root));
            t.emplace_back(kobri_cmd(dir, none, path, "", root));
        }
        median_in_turn(t);
        const double per_long = (t[0].wall - t[1].wall) / kTypedKeys;
        const double per_short = (t[2].wall - t[3].wall) / kTypedKeys;
        std::printf("typing %d characters (%s):\n", kTypedKeys, u.what);
        std::printf(
            "  per character into a %zu-byte line %8.1f us   into an 80-byte line %8.1f us   "
            "ratio %6.2f (target at most 2)\n",
            kTypedLine, per_long * 1e6, per_short * 1e6,
            per_short > 0 ? per_long / per_short : 0.0);
        run("rm -rf '" + root + "'");
    }
    run("rm -f '" + dir + "'/one-* '" + dir + "'/lines80* '" + dir + "'/typed-*");
}

// The text sizes of BENCH_EDITOR_MB (megabytes, by commas; "0" for none),
// else the defaults.
std::vector<size_t> text_sizes() {
    std::vector<size_t> sizes;
    const char* env = std::getenv("BENCH_EDITOR_MB");
    if (env != nullptr && std::strcmp(env, "0") == 0) return sizes;
    if (env != nullptr) {
        for (const char* p = env; *p != '\0';) {
            char* end = nullptr;
            unsigned long mb = std::strtoul(p, &end, 10);
            if (end == p) break;
            if (mb > 0) sizes.push_back(mb * kMB);
            p = *end == ',' ? end + 1 : end;
        }
    }
    if (sizes.empty()) sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    return sizes;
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
    if (std::getenv("BENCH_EXTRAS_ONLY") == nullptr) {
        const std::vector<size_t> sizes = text_sizes();
        for (size_t i = 0; i < sizes.size(); ++i) measure(dir, sizes[i], i == 0);
        measure_one_line(dir);
    }
    measure_extras(dir);
    measure_empty_lines(dir);
    double redraw = time_redraw();
    std::printf("redrawscreen of %d rows of 40 kanji: %.3f ms\n", layout.last_row + 1,
                redraw * 1000.0);
    run("rm -rf '" + dir + "'");
    return 0;
}
