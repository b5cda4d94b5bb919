// The viewer's load_dictionary on an arbitrary "glosa" and "glosa.lex" (a missing
// or stale index is rebuilt), then a search for an arbitrary key in one of
// the three search modes, listing and drawing every matching line.
// Input: glosa, glosa.lex, then the mode digit and the key; without the
// second part there is no index file.
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "fuzz_common.h"
#include "graphics.h"
#include "viewer.h"

using namespace peldo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    setenv("BGI_DISPLAY", "headless", 1);
    unsetenv("JGRAPHIC");
    const std::string& dir = fuzz::scratch_dir();
    if (chdir(dir.c_str()) != 0) std::abort();
    fuzz::put_file(kFont1Name, std::string(size_t(kFont1Bytes), '\x5a'));
    fuzz::put_file(kFont2Name, std::string(size_t(kFont2Bytes), '\xa5'));
    peldo_reset();
    load_stop_words();
    if (load_fonts() != kGoOn || open_window() != kGoOn) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Parts p = fuzz::split_parts(data, size, 3);
    fuzz::put_file(kGlosaName, p.part[0]);
    if (p.present[1])
        fuzz::put_file(kIndexName, p.part[1]);
    else
        unlink(kIndexName);

    bgi_set_key_script("y");
    int r = load_dictionary(ask_index_question);
    // The table grows with the text, so nothing a fuzz input holds stops the
    // build.
    FUZZ_CHECK(r == kGoOn);
    FUZZ_CHECK(dict.stamp == p.part[0].size() + 1);
    FUZZ_CHECK(words.count >= 0 && size_t(words.count) + 1 <= words.slots.size());
    FUZZ_CHECK(words.slots[0] == dict.stamp);
    for (int32_t e = 1; e <= words.count; ++e)
        FUZZ_CHECK(words.slots[e] >= 1 && words.slots[e] < dict.stamp);
    if (!p.present[1]) {
        // A fresh index is in key order.
        for (int32_t e = 2; e <= words.count; ++e)
            FUZZ_CHECK(compare_at(words.slots[e - 1], words.slots[e]) <= 0);
        bool ok = false;
        std::string lex = fuzz::get_file(kIndexName, &ok);
        FUZZ_CHECK(ok && lex.size() == 4 * (size_t(words.count) + 1));
    }

    // The search: the first byte chooses the mode, the rest is the typed key.
    const std::string& q = p.part[2];
    set_mode(q.empty() ? 0 : int16_t((unsigned char)q[0] % 3));
    std::string typed = q.empty() ? std::string() : q.substr(1, kMaxTyped);
    typed = typed.c_str();
    set_key(typed.c_str());
    if (key.mode != 0) convert_key(int(typed.size()));
    FUZZ_CHECK(std::memchr(key.text, 0, sizeof key.text) != nullptr);
    std::vector<uint32_t> lines = listing_lines();
    // Every line is listed once.
    FUZZ_CHECK(std::unordered_set<uint32_t>(lines.begin(), lines.end()).size() == lines.size());
    WindowScreen screen;
    for (uint32_t s : lines) {
        FUZZ_CHECK(s >= 1 && s <= dict.stamp);
        FUZZ_CHECK(dict.text[s - 1] == '\n');
        set_pen(0, 0);
        draw_line(screen, s);
    }
    return 0;
}
