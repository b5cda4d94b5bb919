// Times of the viewer over the default viewer data (make drive prepares it):
// building the index, one search against the index built in memory, a start
// with the index read from "glosa.lex" followed by one search, and the whole
// load of "glosa" and "glosa.lex" from the current directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "peldo11.h"

namespace {

std::string g_text;
std::string g_workdir;

// Runs f with standard output sent to /dev/null (the build reports progress).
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

bool prepare() {
    std::ifstream f(std::string(VIEWER_DATA_DIR) + "/glosa", std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    g_text = s.str();
    char tmpl[] = "/tmp/bench-viewer-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    g_workdir = tmpl;
    std::filesystem::current_path(g_workdir);
    return true;
}

void fresh_text() {
    peldo::peldo_reset();
    peldo::ExSet();
    peldo::load_text(g_text);
}

void BM_IndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fresh_text();
        state.ResumeTiming();
        int r = quietly([] { return peldo::build_index(); });
        if (r != peldo::kGoOn) state.SkipWithError("index build failed");
    }
    state.counters["entries"] = peldo::indptr;
    state.counters["bytes"] = double(g_text.size());
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

void search_key(benchmark::State& state, const char* key) {
    size_t lines = 0;
    for (auto _ : state) {
        std::strcpy(peldo::sch, key);
        lines = peldo::listing_lines().size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

void BM_SearchInMemory(benchmark::State& state) {
    fresh_text();
    quietly([] { return peldo::build_index(); });
    search_key(state, "cat");
}
BENCHMARK(BM_SearchInMemory)->Unit(benchmark::kMicrosecond);

void BM_StartWithIndexFileAndSearch(benchmark::State& state) {
    fresh_text();
    quietly([] { return peldo::build_index(); });  // leaves glosa.lex
    size_t lines = 0;
    for (auto _ : state) {
        if (peldo::read_index(peldo::kIndexName) != peldo::IndexState::valid) {
            state.SkipWithError("glosa.lex does not fit");
            break;
        }
        std::strcpy(peldo::sch, "cat");
        lines = peldo::listing_lines().size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_StartWithIndexFileAndSearch)->Unit(benchmark::kMicrosecond);

void BM_DicLoad(benchmark::State& state) {
    {
        std::ofstream f(peldo::kGlosaName, std::ios::binary);
        f.write(g_text.data(), std::streamsize(g_text.size()));
        if (!f.flush()) {
            state.SkipWithError("cannot write glosa");
            return;
        }
    }
    fresh_text();
    quietly([] { return peldo::build_index(); });  // leaves glosa.lex
    for (auto _ : state) {
        int r = quietly([] { return peldo::DicLoad(); });
        if (r != peldo::kGoOn) {
            state.SkipWithError("DicLoad failed");
            break;
        }
    }
    state.counters["bytes"] = double(g_text.size());
}
BENCHMARK(BM_DicLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!prepare()) {
        std::printf("bench_viewer: no viewer data in %s (run make drive)\n", VIEWER_DATA_DIR);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    peldo::peldo_reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(g_workdir);
    return 0;
}
