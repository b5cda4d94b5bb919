// Growth of the viewer's index build with the number of words, for words
// that are all the same, already sorted, sorted backwards and in random
// order (one word a line), and for one line of one repeated word, at four
// sizes each doubling the last.  Each build is a fresh start of peldo that
// builds "glosa.lex" (answer y) and stops at the search prompt; its peer is
// sort(1) of the same words, one a line, in a fresh process of the same run.
// Both are medians of three runs.  An O(n log n) build grows by a little
// more than 2 for each doubling, as sort does; a quadratic one by 4.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kSizes = 4;
constexpr int kFirstWords = 100000;

double time_command(const std::string& cmd, int want) {
    auto t0 = Clock::now();
    int st = std::system(cmd.c_str());
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    return WIFEXITED(st) && WEXITSTATUS(st) == want ? t : -1;
}

double median_of(const std::string& cmd, int want) {
    std::vector<double> t;
    for (int r = 0; r < kRuns; ++r) {
        fs::remove("glosa.lex");
        double s = time_command(cmd, want);
        if (s < 0) return -1;
        t.push_back(s);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Word k of n distinct words of eight letters, in ascending order of k.
std::string word(int k) {
    std::string w(8, 'a');
    for (int b = 7; b >= 0; --b, k /= 26) w[size_t(b)] = char('a' + k % 26);
    return w;
}

enum class Shape { repeated, sorted, reversed, random, one_line };
struct ShapeRow {
    Shape shape;
    const char* name;
};
constexpr ShapeRow kShapes[] = {
    {Shape::repeated, "repeated"},
    {Shape::sorted, "sorted"},
    {Shape::reversed, "reverse-sorted"},
    {Shape::random, "random"},
    {Shape::one_line, "one line of one word"},
};

// The glosa of n words of the shape, and the same words one a line for sort.
void write_words(Shape shape, int n) {
    std::vector<std::string> w;
    w.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        switch (shape) {
            case Shape::repeated:
            case Shape::one_line:
                w.push_back("tabemono");
                break;
            case Shape::sorted:
            case Shape::random:
                w.push_back(word(k));
                break;
            case Shape::reversed:
                w.push_back(word(n - 1 - k));
                break;
        }
    }
    if (shape == Shape::random) std::shuffle(w.begin(), w.end(), std::mt19937(12345));
    std::ofstream glosa("glosa", std::ios::binary), words("words.txt", std::ios::binary);
    for (const std::string& s : w) {
        glosa << s << (shape == Shape::one_line ? ' ' : '\n');
        words << s << '\n';
    }
    glosa << '\n';
}

}  // namespace

int main() {
    const std::string data = VIEWER_DATA_DIR;
    if (!fs::exists(data + "/k16jis1.fnt")) {
        std::printf("bench_index: no viewer fonts in %s (run make drive)\n", data.c_str());
        return 0;
    }
    char tmpl[] = "/tmp/bench-index-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::string work = tmpl;
    for (const char* f : {"k16jis1.fnt", "k16jis2.fnt"})
        fs::copy_file(data + "/" + f, work + "/" + f);
    fs::current_path(work);
    std::ofstream("ykeys") << "y";
    const std::string peldo =
        "BGI_DISPLAY=headless BGI_KEYS=ykeys '" PELDO_BIN "' </dev/null >/dev/null 2>&1";
    const std::string sort = "LC_ALL=C sort words.txt > words.sorted";

    std::printf("index build of n words against sort(1) of the same words, medians of %d runs\n",
                kRuns);
    bool all_met = true;
    for (const ShapeRow& s : kShapes) {
        std::printf("%s:\n", s.name);
        double last_build = 0, last_sort = 0;
        for (int i = 0; i < kSizes; ++i) {
            const int n = kFirstWords << i;
            write_words(s.shape, n);
            double b = median_of(peldo, 120), t = median_of(sort, 0);
            if (b < 0 || t < 0) {
                std::printf("  n %8d: a run failed\n", n);
                all_met = false;
                continue;
            }
            // The growth an n log n cost has for this doubling.
            double nlogn = i == 0 ? 0 : 2.0 * std::log2(double(n)) / std::log2(double(n / 2));
            std::printf("  n %8d: build %7.3f s  sort %7.3f s  ratio %5.2f", n, b, t, b / t);
            if (i > 0) {
                double g = b / last_build;
                std::printf("  growth build %4.2f sort %4.2f (n log n: %4.2f)", g, t / last_sort,
                            nlogn);
                // Quadratic growth is 4 for each doubling; allow the timer's
                // noise around n log n.
                if (g > 1.5 * nlogn) all_met = false;
            }
            std::printf("\n");
            last_build = b;
            last_sort = t;
        }
    }
    std::printf("build growth n log n at every doubling: %s\n", all_met ? "met" : "NOT met");
    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}
