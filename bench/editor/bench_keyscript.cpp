// Benchmark of the key-script reader: scripts of n, 2n and 4n tokens on one
// line, each time the median of several reads.  Twice the tokens take twice
// the time when the reader is linear.  Prints the numbers; checks nothing.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bgi_internal.h"

namespace {

constexpr int kTokens = 50000;  // tokens of the shortest script
constexpr int kRuns = 7;        // reads a figure is the median of

double median_read(const std::string& script) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<ScriptItem> items;
        std::string error;
        auto t0 = bench::Clock::now();
        parse_key_script(script, &items, &error);
        times.push_back(bench::seconds_since(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    std::string script;
    for (int i = 0; i < kTokens; ++i) script += "<Enter>x";
    double first = 0;
    for (int k = 1; k <= 4; k *= 2) {
        const double t = median_read(script);
        if (k == 1) first = t;
        std::printf(
            "key script of %d tokens on one line: %.4f s, %.2f times the %d tokens (%d "
            "when linear)\n",
            k * kTokens, t, first > 0 ? t / first : 0.0, kTokens, k);
        script += script;
    }
    return 0;
}
