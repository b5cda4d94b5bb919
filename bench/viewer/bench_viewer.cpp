// Figures of the viewer over the default viewer data (make drive prepares
// the whole glosa file), each beside a peer measured in the same run:
//  - the index build (read "glosa", collect the words, sort, write and sync
//    "glosa.lex") against sort(1) of the same words as a text file;
//  - a start of peldo up to its search prompt with an up-to-date index
//    against cat(1) of both files;
//  - searches for cat and for ねこ with the index in memory, in the Part's
//    order and the learner's;
//  - a kanji card with its words, and the preparation of kanjidic against
//    sort(1) of the same file;
//  - the peak memory of a start that builds the index, against its budget
//    of 1.5 bytes per byte of glosa and 4 bytes per index entry.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics.h"
#include "viewer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secs_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs f with standard output sent to /dev/null (the viewer reports progress).
template <typename F>
auto quietly(F f) {
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    auto r = f();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return r;
}

// Seconds of one shell command, or -1 when it does not end with status want.
double time_command(const std::string& cmd, int want = 0) {
    auto t0 = Clock::now();
    int st = std::system(cmd.c_str());
    double t = secs_since(t0);
    return WIFEXITED(st) && WEXITSTATUS(st) == want ? t : -1;
}

// Peak resident memory in bytes of one run of the viewer in dir with the
// key script keys (the script runs out at the search prompt: status 120).
long peak_of_run(const std::string& dir, const std::string& keys) {
    // Spawned, not forked: a forked child would count this process's own
    // pages as its peak.
    std::string cmd = "cd '" + dir + "' && BGI_DISPLAY=headless BGI_KEYS='" + keys +
                      "' exec '" PELDO_BIN "' </dev/null >/dev/null 2>&1";
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int st = 0;
    struct rusage ru {};
    if (wait4(pid, &st, 0, &ru) != pid) return -1;
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 120) return -1;
    return ru.ru_maxrss * 1024L;
}

bool copy_data(const std::string& from, const std::string& to) {
    std::error_code ec;
    for (const char* f : {peldo::kGlosaName, peldo::kFont1Name, peldo::kFont2Name})
        fs::copy_file(from + "/" + f, to + "/" + f, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

int main() {
    const std::string data = VIEWER_DATA_DIR;
    if (!fs::exists(data + "/glosa")) {
        std::printf("bench_viewer: no viewer data in %s (run make drive)\n", data.c_str());
        return 0;
    }
    char tmpl[] = "/tmp/bench-viewer-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string work = tmpl;
    if (!copy_data(data, work)) return 1;
    fs::current_path(work);
    const long glosa_bytes = long(fs::file_size("glosa"));
    const int kRuns = 3;

    // Peak memory of a start that builds the index, beyond that of a start on
    // a dictionary of one line.  It is measured first, while this process is
    // still small: a spawned child counts its parent's pages as its own
    // until it runs the program.
    fs::remove(peldo::kIndexName);
    std::ofstream("ykeys") << "y";
    long peak = peak_of_run(work, "ykeys");
    const long entries = long(fs::file_size(peldo::kIndexName) / 4) - 1;
    std::string tiny = work + "/tiny";
    fs::create_directory(tiny);
    copy_data(work, tiny);
    std::ofstream(tiny + "/glosa") << "cat /neko/\n";
    long base = peak_of_run(tiny, work + "/ykeys");
    double budget = 1.5 * double(glosa_bytes) + 4.0 * double(entries);

    std::printf(
        "peak memory of a start with the build: %.1f MB, of a start on one line %.1f MB; "
        "the difference %.1f MB against a budget of %.1f MB: %s\n",
        peak / 1e6, base / 1e6, (peak - base) / 1e6, budget / 1e6,
        peak > 0 && base > 0 && peak - base <= budget ? "met" : "NOT met");

    // The index build, as a first start does it after the answer y.
    std::vector<double> build;
    for (int r = 0; r < kRuns; ++r) {
        fs::remove(peldo::kIndexName);
        peldo::peldo_reset();
        peldo::load_stop_words();
        bgi_set_key_script("y");
        auto t0 = Clock::now();
        int st = quietly([] { return peldo::load_dictionary(peldo::ask_index_question); });
        build.push_back(secs_since(t0));
        if (st != peldo::kGoOn) {
            std::fprintf(stderr, "bench_viewer: the index build failed\n");
            return 1;
        }
    }
    {
        std::ofstream words("words.txt", std::ios::binary);
        for (int32_t e = 1; e <= peldo::words.count; ++e) {
            uint32_t p = peldo::words.slots[e];
            words.write(reinterpret_cast<const char*>(&peldo::dict.text[p]), peldo::word_length(p));
            words.put('\n');
        }
    }
    std::vector<double> sort;
    for (int r = 0; r < kRuns; ++r)
        sort.push_back(time_command("LC_ALL=C sort words.txt > words.sorted && sync words.sorted"));
    double b = median(build), s = median(sort);
    std::printf(
        "index build of %ld entries over %ld bytes: %.3f s; sort of the same words: %.3f s; "
        "ratio %.2f (target at most 3)\n",
        entries, glosa_bytes, b, s, s > 0 ? b / s : 0.0);

    // A start with the index in place, up to the search prompt.
    std::ofstream("nokeys").flush();
    std::vector<double> start, cat;
    const std::string peldo_cmd =
        "BGI_DISPLAY=headless BGI_KEYS=nokeys '" PELDO_BIN "' </dev/null >/dev/null 2>&1";
    for (int r = 0; r < kRuns; ++r) {
        start.push_back(time_command(peldo_cmd, 120));
        cat.push_back(time_command("cat glosa glosa.lex > /dev/null"));
    }
    std::vector<double> load;
    for (int r = 0; r < kRuns; ++r) {
        peldo::peldo_reset();
        peldo::load_stop_words();
        auto t0 = Clock::now();
        int ok = quietly([] { return peldo::load_dictionary(peldo::ask_index_question); });
        load.push_back(secs_since(t0));
        if (ok != peldo::kGoOn) return 1;
    }
    double ld = median(load), st = median(start), c = median(cat);
    std::printf(
        "load of glosa and an up-to-date glosa.lex: %.4f s; cat of both files: %.4f s; "
        "ratio %.2f (target at most 5)\n",
        ld, c, c > 0 ? ld / c : 0.0);
    std::printf(
        "(the whole start of peldo up to its search prompt, fonts and screen too: %.4f s)\n", st);

    // Searches with the index in memory: the whole listing of each key, in
    // the Part's order and in the learner's (common entries first).
    const char* keys[][2] = {{"cat", "cat"}, {"\xA4\xCD\xA4\xB3", "neko (hiragana)"}};
    for (bool learner : {false, true}) {
        peldo::set_learner(learner);
        for (auto& k : keys) {
            std::vector<double> t;
            size_t lines = 0;
            for (int r = 0; r < 2000; ++r) {
                peldo::set_key(k[0]);
                auto t0 = Clock::now();
                lines = peldo::listing_lines().size();
                t.push_back(secs_since(t0) * 1e6);
            }
            double m = median(t);
            std::printf("search for %s%s (%zu lines): median %.1f us (target under 50 us): %s\n",
                        k[1], learner ? ", learner's order" : "", lines, m,
                        m < 50 ? "met" : "NOT met");
        }
    }

    // Kanji cards, with their words, after the first (which reads kanjidic
    // and finds the dictionary's common lines once).
    if (fs::exists(data + "/kanjidic")) {
        fs::copy_file(data + "/kanjidic", work + "/kanjidic", fs::copy_options::overwrite_existing);
        const char* kanji[] = {"\xC7\xAD", "\xBF\xA9", "\xC6\xFC"};  // 猫 食 日
        peldo::KanjiCard card;
        auto t0 = Clock::now();
        peldo::find_card(kanji[0], &card);
        double first = secs_since(t0) * 1e3;
        std::vector<double> t;
        for (int r = 0; r < 3000; ++r) {
            auto t1 = Clock::now();
            peldo::find_card(kanji[r % 3], &card);
            t.push_back(secs_since(t1) * 1e3);
        }
        double m = median(t);
        std::printf(
            "kanji card (猫 食 日, with up to %zu words): median %.3f ms (target under 1 ms): %s; "
            "the first, reading kanjidic: %.2f ms\n",
            peldo::kCardWords, m, m < 1 ? "met" : "NOT met", first);
        // The preparation make drive and kanji-setup run, against sort(1) of
        // the same file, fresh processes.
        std::vector<double> prep, sorted;
        for (int r = 0; r < 5; ++r) {
            prep.push_back(time_command(
                "LC_ALL=C grep -av '^#' kanjidic | LC_ALL=C sort > kanjidic.new && mv -f "
                "kanjidic.new kanjidic.prep"));
            sorted.push_back(time_command("LC_ALL=C sort kanjidic > kanjidic.sorted"));
        }
        double p = median(prep), q = median(sorted);
        std::printf(
            "kanjidic preparation: %.4f s; sort of the same file: %.4f s; ratio %.2f (target at "
            "most 3)\n",
            p, q, q > 0 ? p / q : 0.0);
    } else {
        std::printf("kanji cards: no kanjidic in %s (package kanjidic, make drive)\n",
                    data.c_str());
    }
    peldo::peldo_reset();

    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}
