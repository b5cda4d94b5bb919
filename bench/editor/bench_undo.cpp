// The cost of the undo history, in this process on the text core: a read
// of a 50 MB file as ALT-r makes it (one step, the lines copied into the
// history), its undo and redo, and typing, each against the same work with
// no history.  The text is the real dictionary repeated.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "textfile.h"
#include "textstore.h"
#include "undo.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;             // best of, against noise
constexpr size_t kSize = 50u << 20;  // bytes of the text read
constexpr int kTypedKeys = 200000;   // one-byte inserts, a step each

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

long peak_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool make_text(const std::string& path) {
    FILE* in = std::fopen(DRIVE_DIR "/kanji/wnndict", "rb");
    if (in == nullptr) return false;
    std::string dict;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) dict.append(buf, n);
    std::fclose(in);
    if (dict.empty()) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    for (size_t done = 0; done < kSize; done += dict.size())
        std::fwrite(dict.data(), 1, dict.size(), out);
    std::fclose(out);
    return true;
}

// Reads the file into the empty text, as one step when recording.
double read_file_in(const std::string& path, bool record) {
    store_reset();
    undo_reset();
    set_change_observer(record ? undo_record : nullptr);
    if (record) undo_step(0, 0);
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return -1;
    auto t0 = Clock::now();
    {
        LineReader reader(fp);
        LineBatch batch;
        reader.read_all(EUC, batch);
        insert_batch(0, batch);
    }
    double t = since(t0);
    std::fclose(fp);
    return t;
}

double type_keys(bool record) {
    store_reset();
    undo_reset();
    set_change_observer(record ? undo_record : nullptr);
    insert_line(0, "");
    auto t0 = Clock::now();
    for (int i = 0; i < kTypedKeys; ++i) {
        int32_t line = i / 400;
        if (i % 400 == 0 && i > 0) insert_line(line, "");
        if (record) undo_step(line, i % 400);
        insert_bytes(line, i % 400, "a");
    }
    return since(t0);
}

void ratio(const char* what, double a, const char* peer, double b) {
    std::printf("  %-30s %8.3f s   %-26s %8.3f s   ratio %6.2f\n", what, a, peer, b,
                b > 0 ? a / b : 0.0);
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/bench-undo-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) return 1;
    const std::string path = std::string(d) + "/big.euc";
    if (!make_text(path)) {
        std::printf("bench_undo: no dictionary under %s/kanji (run make drive); not measured\n",
                    DRIVE_DIR);
        rmdir(d);
        return 0;
    }
    std::printf("undo history, %zu MB of the dictionary repeated:\n", kSize >> 20);
    double plain = 1e9, recorded = 1e9, undo = 1e9, redo = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        double t = read_file_in(path, false);
        if (t < plain) plain = t;
    }
    // The high-water mark of the text alone, then with the history's copy.
    const long text_kb = peak_kb();
    long history_kb = 0;
    for (int r = 0; r < kRuns; ++r) {
        double t = read_file_in(path, true);
        if (r == 0) history_kb = peak_kb() - text_kb;
        if (t < recorded) recorded = t;
        int32_t line = 0, col = 0;
        auto t0 = Clock::now();
        undo_last(&line, &col);
        t = since(t0);
        if (t < undo) undo = t;
        t0 = Clock::now();
        redo_next(&line, &col);
        t = since(t0);
        if (t < redo) redo = t;
    }
    ratio("read, recorded (ALT-r)", recorded, "read, no history", plain);
    ratio("undo of the read", undo, "read, no history", plain);
    ratio("redo of the read", redo, "read, no history", plain);
    std::printf(
        "  peak memory with the history: %ld KB above the text alone (the file is %zu KB)\n",
        history_kb, kSize >> 10);
    double typed = 1e9, typed_plain = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        double t = type_keys(true);
        if (t < typed) typed = t;
        t = type_keys(false);
        if (t < typed_plain) typed_plain = t;
    }
    ratio("typing, a step a key", typed, "typing, no history", typed_plain);
    set_change_observer(nullptr);
    store_reset();
    undo_reset();
    unlink(path.c_str());
    rmdir(d);
    return 0;
}
