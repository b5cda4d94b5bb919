// The main-dictionary look-up on the real prepared dictionary of the default
// drive: for a sample of its keys the look-up through the index returns
// exactly the candidates of that key's line, as found by a plain scan.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dictfile.h"
#include "fixtures/kobri_program.h"
#include "lookup.h"
#include "startup.h"
#include "state.h"
#include "testfiles.h"

namespace {

// The candidates of a candidate line, split at its slashes.
std::vector<std::string> split_candidates(const std::string& line) {
    std::vector<std::string> v;
    size_t i = line.find(" /");
    if (i == std::string::npos) return v;
    i += 2;
    while (i < line.size()) {
        size_t j = line.find('/', i);
        if (j == std::string::npos) break;
        v.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return v;
}

TEST(RealDictionary, IndexLookupMatchesPlainScan) {
    std::string drive = DRIVE_DIR;
    std::ifstream in(drive + "/kanji/wnndict", std::ios::binary);
    if (!in) GTEST_SKIP() << "no prepared dictionary at " << drive << "/kanji (make drive)";

    // Plain scan: every key with its first line, in file order.
    std::vector<std::string> keys;
    std::map<std::string, std::string> line_of;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {  // the line at offset 0 is unreachable through any index
            first = false;
            continue;
        }
        std::string key = line.substr(0, line.find(' '));
        if (line_of.emplace(key, line).second) keys.push_back(key);
    }
    ASSERT_GT(keys.size(), 100000u);

    setenv("DOSROOT", drive.c_str(), 1);
    kobri_reset();
    ASSERT_EQ(open_dictionaries_checked(), 1);

    // Every 97th key, and the first and last key of every index-byte section.
    std::vector<std::string> sample;
    for (size_t i = 0; i < keys.size(); i += 97) sample.push_back(keys[i]);
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (index_byte(keys[i].c_str(), MAIN_RULE) != index_byte(keys[i + 1].c_str(), MAIN_RULE)) {
            sample.push_back(keys[i]);
            sample.push_back(keys[i + 1]);
        }
    sample.push_back(keys.back());
    ASSERT_GE(sample.size(), 1000u);

    int failures = 0;
    for (const std::string& key : sample) {
        std::vector<std::string> want = split_candidates(line_of[key]);
        int found = main_dict_lookup(key.c_str());
        std::vector<std::string> got;
        for (int i = 0; i < scratch.cand_rec.count; ++i) got.push_back(scratch.cand_rec.cand[i]);
        if (!found || got != want || key != scratch.cand_rec.key) {
            ADD_FAILURE() << "key of " << key.size() << " bytes at sample position "
                          << (&key - sample.data());
            if (++failures > 10) break;
        }
    }
    // A key that is not in the file is not found.
    EXPECT_EQ(main_dict_lookup("\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2\xA4\xA2"), 0);
    kobri_reset();
}

}  // namespace

namespace {

// A drive root in dir whose kanji directory holds links to the files of the
// default drive's, with a kobri.rc of the test's own.
std::string drive_with_rc(const std::string& dir, const std::string& rc) {
    const std::string from = std::string(DRIVE_DIR) + "/kanji";
    const std::string root = dir + "/drive", kanji = root + "/kanji";
    EXPECT_EQ(
        run_shell(dir, "mkdir -p '" + kanji + "' && for f in '" + from +
                           "'/*; do [ \"$(basename \"$f\")\" = kobri.rc ] || ln -sf \"$f\" '" +
                           kanji + "'/; done")
            .status,
        0);
    write_file(kanji + "/kobri.rc", rc);
    return root;
}

// The kobri program on the default drive's dictionaries: readings typed in
// insert mode and looked up with F2 (plain and with okurigana) reach the
// written file, on the prompt line and inline.
TEST(RealDictionary, ProgramInsertsChosenKanji) {
    std::string drive = DRIVE_DIR;
    std::ifstream probe(drive + "/kanji/wnndict", std::ios::binary);
    if (!probe) GTEST_SKIP() << "no prepared dictionary at " << drive << "/kanji (make drive)";
    TempDir tmp("kobri-realdict");
    const std::string& dir = tmp.path;
    std::string text = dir + "/text.txt";
    struct Case {
        const char* rc;
        const char* keys;
    };
    const Case cases[] = {
        {"graphicstype vga\n",
         "ikanji<F2><Right><Enter>okuR<F2><Right><Enter>~abc<Enter><Esc><Alt-z>"},
        {"graphicstype vga\ninput inline\n",
         "ikanji<F2><Right><Enter>okuR<F2><Right><Enter><F12>abc<Esc><Alt-z>"},
    };
    for (const Case& c : cases) {
        unlink(text.c_str());
        write_file(dir + "/keys", c.keys);
        EXPECT_EQ(run_kobri(dir, drive_with_rc(dir, c.rc), "'" + text + "'"), 0) << c.rc;
        // 漢字, then 送 (the first candidate of おくr), then abc in ascii.
        EXPECT_EQ(read_file(text),
                  "\xB4\xC1\xBB\xFA\xC1\xF7"
                  "abc\n")
            << c.rc;
    }
}

}  // namespace
