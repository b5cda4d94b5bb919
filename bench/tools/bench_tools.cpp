// Times each index tool on the dictionary it is made for, against wc -l of
// the same file measured in the same run (both read every byte and find
// every line end), and prints both times and the ratio.
// Usage: bench_tools [DRIVE]   (default: the configured drive)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs of each program; the medians are reported.
constexpr int kRuns = 21;
// The figure the tools are held to.
constexpr double kTargetRatio = 5.0;

// Runs argv in dir with standard output to /dev/null; seconds taken, or a
// negative number when the program failed.
double run_once(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    auto t0 = Clock::now();
    pid_t pid;
    int st = 0;
    bool ok = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    return ok ? s : -1;
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Medians of tool and wc -l on path, run in dir; false when a run failed.
// The runs alternate, so that whatever else the machine does weighs on both
// alike; the first pair warms the page cache.
bool measure(const std::string& dir, const std::string& tool, const std::string& path,
             double* tool_s, double* wc_s) {
    std::vector<double> wcs, ts;
    for (int i = 0; i <= kRuns; ++i) {
        double w = run_once(dir, {"/usr/bin/wc", "-l", path});
        double t = run_once(dir, {tool, path});
        if (w < 0 || t < 0) return false;
        if (i > 0) {
            wcs.push_back(w);
            ts.push_back(t);
        }
    }
    *tool_s = median(ts);
    *wc_s = median(wcs);
    return true;
}

// A private directory below parent; empty when none can be made.
std::string private_dir(const char* parent) {
    std::string tmpl = std::string(parent) + "/bench-tools-XXXXXX";
    return mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string kanji = std::string(argc > 1 ? argv[1] : DRIVE_DIR) + "/kanji/";
    // The outputs are written where a user would write them, on disk; a
    // second figure with them on a tmpfs, where syncing them costs nothing,
    // shows how much of a tool's time is the sync (wc -l writes nothing).
    std::string disk = private_dir("/tmp");
    std::string shm = private_dir("/dev/shm");
    if (disk.empty()) return 1;
    struct Case {
        const char* tool;
        const char* dict;
    };
    const Case cases[] = {
        {LEMDEX, "wnndict"},     {LEMDEX, "skkjis"},  {PARDEX, "wsktok.dat"},
        {PARDEX, "skkktok.dat"}, {TABGEN, "wnndict"}, {TABGEN, "skkjis"},
    };
    int status = 0;
    for (const Case& c : cases) {
        std::string path = kanji + c.dict;
        if (access(path.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "bench_tools: no prepared dictionary at %s (make drive)\n",
                         path.c_str());
            status = 1;
            break;
        }
        std::string tool = c.tool;
        std::string name = tool.substr(tool.rfind('/') + 1);
        double t = 0, wc = 0;
        if (!measure(disk, tool, path, &t, &wc)) {
            std::fprintf(stderr, "bench_tools: %s on %s failed\n", name.c_str(), c.dict);
            status = 1;
            continue;
        }
        double ratio = t / wc;
        std::printf("%s %s: %.2f ms, wc -l %.2f ms, ratio %.1fx (target %.0fx: %s)", name.c_str(),
                    c.dict, t * 1e3, wc * 1e3, ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "NOT met");
        if (!shm.empty() && measure(shm, tool, path, &t, &wc))
            std::printf("; outputs on tmpfs: %.2f ms, wc -l %.2f ms, ratio %.1fx", t * 1e3,
                        wc * 1e3, t / wc);
        std::printf("\n");
    }
    for (const std::string& d : {disk, shm}) {
        if (d.empty()) continue;
        std::string rm = "rm -rf '" + d + "'";
        if (std::system(rm.c_str()) != 0) status = 1;
    }
    return status;
}
