// A key typed with a pending reading: the time the editor takes for each
// key of a growing inline reading (the line and the reading drawn again
// each time), against the same keys on the prompt line in the same run.
// The editor runs in this process on the headless display: each figure is
// the median of runs of one insert-mode input, less the median of an input
// that types nothing, divided by the keys.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "graphics.h"
#include "mainloop.h"
#include "startup.h"

namespace {

constexpr int kRuns = 7;    // runs of each kind; the median is taken
constexpr int kKeys = 399;  // letters typed (whole syllables): a reading up to the line's end
constexpr double kTargetMs = 5.0;

// A drive root in dir whose kanji directory links the default drive's
// files, with its own kobri.rc.
std::string drive(const std::string& dir, const std::string& name, const std::string& rc) {
    std::string root = dir + "/" + name, kanji = root + "/kanji";
    bench::run("mkdir -p '" + kanji +
               "' && for f in '" DRIVE_DIR
               "'/kanji/*; do [ \"$(basename \"$f\")\" = kobri.rc ] || ln -sf \"$f\" '" +
               kanji + "'/; done");
    FILE* f = std::fopen((kanji + "/kobri.rc").c_str(), "w");
    if (f != nullptr) {
        std::fputs(rc.c_str(), f);
        std::fclose(f);
    }
    return root;
}

struct Left {};
void throw_on_exit(int) { throw Left{}; }

// The median time of one insert-mode input of keys (after the cursor-mode
// "i") in the editor started on root.
double median_run(const std::string& dir, const std::string& root, const std::string& keys) {
    setenv("DOSROOT", root.c_str(), 1);
    setenv("BGI_DISPLAY", "headless", 1);
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        bgi_reset();
        kobri_reset();
        set_exit_hook(throw_on_exit);
        std::string file = dir + "/text.txt";
        char name[] = "kobri";
        char* argv[] = {name, file.data(), nullptr};
        bgi_set_key_script("");
        try {
            // The start-up's "Reading file" goes nowhere.
            std::fflush(stdout);
            int out = dup(1), null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            kobri_start(2, argv);
            std::fflush(stdout);
            dup2(out, 1);
            close(out);
            close(null);
            bgi_set_key_script("i" + keys);
            auto t0 = bench::Clock::now();
            main_loop_step();
            t.push_back(bench::seconds_since(t0));
        } catch (const Left&) {
            return -1;
        }
        closegraph();
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    if (access(DRIVE_DIR "/kanji/wnndict", R_OK) != 0) {
        std::fprintf(stderr, "bench_inline: no drive at %s (make drive)\n", DRIVE_DIR);
        return 1;
    }
    char tmpl[] = "/tmp/bench_inline.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    std::string dir = tmpl;
    FILE* t = std::fopen((dir + "/text.txt").c_str(), "w");
    if (t == nullptr) return 1;
    std::fputs("text\n", t);
    std::fclose(t);
    std::string inline_root = drive(dir, "inline", "graphicstype vga\ninput inline\n");
    std::string prompt_root = drive(dir, "prompt", "graphicstype vga\n");
    std::string letters;
    while (letters.size() < kKeys) letters += "kanjiwo";
    letters.resize(kKeys);
    // Enter takes the kana in (inline) or converts the line (prompt line).
    const std::string none = "<Enter>", typed = letters + "<Enter>";

    double i0 = median_run(dir, inline_root, none), i1 = median_run(dir, inline_root, typed);
    double p0 = median_run(dir, prompt_root, none), p1 = median_run(dir, prompt_root, typed);
    bench::run("rm -rf '" + dir + "'");
    if (i0 < 0 || i1 < 0 || p0 < 0 || p1 < 0) {
        std::fprintf(stderr, "bench_inline: the editor left during a run\n");
        return 1;
    }
    double inline_ms = (i1 - i0) * 1000 / kKeys, prompt_ms = (p1 - p0) * 1000 / kKeys;
    std::printf("a key typed with a pending reading (%d keys, median of %d runs, headless)\n",
                kKeys, kRuns);
    std::printf("  inline, the line and the reading redrawn  %8.3f ms a key\n", inline_ms);
    std::printf("  prompt line (peer)                        %8.3f ms a key\n", prompt_ms);
    // The prompt line's keys cost next to nothing; a ratio only where its
    // figure stands above the noise of the runs.
    if (prompt_ms > 0.001)
        std::printf("  ratio inline / prompt line                %8.2f\n", inline_ms / prompt_ms);
    else
        std::printf("  ratio inline / prompt line                (the peer is within the noise)\n");
    std::printf("target: under %.0f ms a key: %s\n", kTargetMs,
                inline_ms < kTargetMs ? "met" : "NOT met");
    return 0;
}
