// Times, on the prepared dictionary of the default drive:
//  - the editor's main-dictionary look-up (first-byte index, then a
//    sequential read of the section) for every key of the dictionary;
//  - a plain scan of the same file from its start for a sample of the same
//    keys, in the same run (what grep -m1 '^key ' does);
//  - tabgen building the reverse kanji table from the dictionary.
// Usage: bench_dict [DRIVE]   (default: the configured drive)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dictfile.h"
#include "lookup.h"
#include "startup.h"

namespace {

using Clock = std::chrono::steady_clock;

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct Stats {
    double median, p99, worst, total;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Stats s{};
    if (v.empty()) return s;
    s.median = v[v.size() / 2];
    s.p99 = v[v.size() * 99 / 100];
    s.worst = v.back();
    for (double x : v) s.total += x;
    return s;
}

// Reads lines from the start of the file until the one whose key is key.
bool plain_scan(const std::string& path, const std::string& key) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return false;
    char buf[1024];
    bool found = false;
    while (std::fgets(buf, sizeof buf, fp) != nullptr) {
        if (std::strncmp(buf, key.c_str(), key.size()) == 0 && buf[key.size()] == ' ') {
            found = true;
            break;
        }
    }
    std::fclose(fp);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    std::string drive = argc > 1 ? argv[1] : DRIVE_DIR;
    std::string dict = drive + "/kanji/wnndict";
    std::ifstream in(dict, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench_dict: no prepared dictionary at %s (make drive)\n",
                     dict.c_str());
        return 1;
    }
    std::vector<std::string> keys;
    std::string line;
    std::getline(in, line);  // the line at offset 0 is not reachable through the index
    while (std::getline(in, line)) keys.push_back(line.substr(0, line.find(' ')));

    setenv("DOSROOT", drive.c_str(), 1);
    startup_reset();
    if (!open_dictionaries_checked()) return 1;

    std::vector<double> t;
    t.reserve(keys.size());
    size_t missed = 0;
    for (const std::string& k : keys) {
        auto t0 = Clock::now();
        if (!main_dict_lookup(k.c_str())) ++missed;
        t.push_back(us_since(t0));
    }
    Stats s = stats(t);
    std::printf(
        "main-dictionary look-up, all %zu keys: median %.1f us, p99 %.1f us, worst %.1f us, total "
        "%.2f s%s\n",
        keys.size(), s.median, s.p99, s.worst, s.total / 1e6, missed ? " (keys missed!)" : "");

    // The plain scan over an even sample of the same keys.
    const size_t kSample = 1000;
    std::vector<double> p, q;
    size_t step = keys.size() / kSample > 0 ? keys.size() / kSample : 1;
    for (size_t i = 0; i < keys.size(); i += step) {
        auto t0 = Clock::now();
        plain_scan(dict, keys[i]);
        p.push_back(us_since(t0));
        q.push_back(t[i]);
    }
    Stats ps = stats(p), qs = stats(q);
    std::printf(
        "plain scan from the start, %zu of the keys: median %.1f us, worst %.1f us "
        "(index look-up for the same keys: median %.1f us, worst %.1f us; %.0fx faster at the "
        "median)\n",
        p.size(), ps.median, ps.worst, qs.median, qs.worst,
        qs.median > 0 ? ps.median / qs.median : 0.0);
    std::printf("target: median under 1000 us, worst under 10000 us: %s\n",
                s.median < 1000 && s.worst < 10000 ? "met" : "NOT met");
    dictfile_reset();

    // tabgen on the same dictionary, in a private directory.
    char tmpl[] = "/tmp/bench-tabgen-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    std::string dir = tmpl;
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
        std::string cmd = "cd '" + dir + "' && '" TABGEN "' '" + dict + "' >/dev/null";
        auto t0 = Clock::now();
        int st = std::system(cmd.c_str());
        runs.push_back(us_since(t0));
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            std::fprintf(stderr, "bench_dict: tabgen failed\n");
            break;
        }
    }
    Stats ts = stats(runs);
    std::printf("tabgen on the main dictionary (%zu lines): median of %zu runs %.2f s\n",
                keys.size() + 1, runs.size(), ts.median / 1e6);
    std::string rm = "rm -rf '" + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
