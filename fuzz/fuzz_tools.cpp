// lemdex, pardex and tabgen run in-process on an arbitrary dictionary.
// Every index slot must hold the first line (after offset 0) with its index
// byte, every reverse-table offset must be the start of a line, and each
// record's offsets must fill its slots from the front.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "kanjicode.h"

int lemdex_main(int argc, char** argv);
int pardex_main(int argc, char** argv);
int tabgen_main(int argc, char** argv);
void tabgen_reset();

namespace {

constexpr int kSlots = 255;
constexpr size_t kLineMax = 511;
constexpr int kRecords = 7000;

uint32_t le32(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Line starts as the tools read them: 0 and every byte after an LF.
std::vector<size_t> line_starts(const std::string& d) {
    std::vector<size_t> v;
    if (d.empty()) return v;
    v.push_back(0);
    for (size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i] == '\n') v.push_back(i + 1);
    return v;
}

// The index byte of the line at s by the main or the token rule.
int index_byte_at(const std::string& d, size_t s, bool main_rule) {
    size_t end = std::min(d.size(), s + kLineMax);
    size_t nl = d.find('\n', s);
    if (nl != std::string::npos && nl + 1 < end) end = nl + 1;
    size_t i = s;
    while (i < end && is_space(static_cast<unsigned char>(d[i]))) ++i;
    if (i >= end) return 0;
    unsigned char b0 = static_cast<unsigned char>(d[i]);
    if (!main_rule || b0 < 0x80) return b0;
    if (i + 1 >= end || is_space(static_cast<unsigned char>(d[i + 1]))) return 0;
    return static_cast<unsigned char>(d[i + 1]);
}

void check_index(const std::string& d, const char* file, bool main_rule) {
    bool ok = false;
    std::string ind = fuzz::get_file(file, &ok);
    FUZZ_CHECK(ok && ind.size() == kSlots * 4);
    uint32_t want[kSlots] = {};
    for (size_t s : line_starts(d)) {
        int ib = index_byte_at(d, s, main_rule);
        if (ib < kSlots && want[ib] == 0) want[ib] = static_cast<uint32_t>(s);
    }
    for (int k = 0; k < kSlots; ++k) FUZZ_CHECK(le32(ind, 4 * k) == want[k]);
}

void check_revtab(const std::string& d) {
    bool ok = false;
    std::string tab = fuzz::get_file("revtab", &ok);
    FUZZ_CHECK(ok && tab.size() == size_t(kRecords) * 32);
    for (int r = 0; r < kRecords; ++r) {
        bool ended = false;
        for (int k = 0; k < 8; ++k) {
            uint32_t off = le32(tab, size_t(r) * 32 + 4 * k);
            if (off == 0) {
                ended = true;
                continue;
            }
            FUZZ_CHECK(!ended);
            FUZZ_CHECK(off < d.size() && d[off - 1] == '\n');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    if (chdir(fuzz::scratch_dir().c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string d(reinterpret_cast<const char*>(data), size);
    fuzz::put_file("dict", d);
    char prog[] = "tool";
    char arg[] = "dict";
    char* argv[] = {prog, arg, nullptr};

    int st = FUZZ_TRAP_EXIT(FUZZ_CHECK(lemdex_main(2, argv) == 0));
    FUZZ_CHECK(st == -1);
    check_index(d, "lemdex", true);
    st = FUZZ_TRAP_EXIT(FUZZ_CHECK(pardex_main(2, argv) == 0));
    FUZZ_CHECK(st == -1);
    check_index(d, "pardex", false);
    tabgen_reset();
    st = FUZZ_TRAP_EXIT(FUZZ_CHECK(tabgen_main(2, argv) == 0));
    FUZZ_CHECK(st == -1);
    check_revtab(d);
    return 0;
}
