// lemdex, pardex and tabgen run on small dictionaries in private directories.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kanjicode.h"
#include "testfiles.h"

namespace {

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

class ToolTest : public ::testing::Test {
  protected:
    TempDir tmp{"kanji-tools"};
    std::string file(const std::string& name) const { return tmp.file(name); }
    // Runs tool with arguments in the private directory.
    RunResult run(const std::string& tool, const std::string& args) const {
        return run_shell(tmp.path, "'" + tool + "' " + args);
    }
    // The files of the directory other than the given ones (temporary leftovers).
    std::vector<std::string> others(const std::vector<std::string>& known) const {
        std::vector<std::string> v;
        RunResult r = run("/bin/ls", "-A");
        std::istringstream s(r.out);
        std::string name;
        while (std::getline(s, name)) {
            bool k = false;
            for (const std::string& n : known) k = k || n == name;
            if (!k) v.push_back(name);
        }
        return v;
    }
};

// EUC-JP bytes of the hiragana used below.
const std::string A = "\xA4\xA2", I = "\xA4\xA4", U = "\xA4\xA6", KA = "\xA4\xAB";
const std::string KAN = "\xB4\xC1", JI = "\xBB\xFA";  // 漢 字

TEST_F(ToolTest, IndexBytesByRule) {
    // A first line, then あ, い, う lines: the main rule takes the second
    // byte, the token rule the first (0xA4 for all three).
    std::string l0 = "zz /x/\n", la = A + " /a/\n", li = I + " /i/\n", lu = U + " /u/\n";
    write_file(file("dict"), l0 + la + li + lu);
    uint32_t off_a = l0.size(), off_i = off_a + la.size(), off_u = off_i + li.size();

    struct Case {
        const char* tool;
        std::vector<std::pair<int, uint32_t>> slots;
    } cases[] = {
        {LEMDEX, {{'z', 0}, {0xA2, off_a}, {0xA4, off_i}, {0xA6, off_u}}},
        {PARDEX, {{'z', 0}, {0xA4, off_a}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        RunResult r = run(c.tool, "dict");
        EXPECT_EQ(r.status, 0);
        std::string name = std::string(c.tool).substr(std::string(c.tool).rfind('/') + 1);
        std::string out = read_file(file(name));
        ASSERT_EQ(out.size(), 1020u);
        for (int k = 0; k < 255; ++k) {
            uint32_t want = 0;
            for (auto& s : c.slots)
                if (s.first == k) want = s.second;
            EXPECT_EQ(le32(out, 4 * k), want) << "slot " << k;
        }
        EXPECT_TRUE(others({"dict", "lemdex", "pardex"}).empty());
    }
}

TEST_F(ToolTest, LemdexProgressLines) {
    // The line at offset 0 fills its slot with 0, so the next line with the
    // same index byte takes the slot again and is reported a second time.
    // Leading blanks do not change the key; a key beginning "/" is named.
    std::string l0 = A + " /a/\n", l1 = "  " + A + "i /b/\n", l2 = "/x /c/\n", l3 = KA + " /d/\n";
    write_file(file("dict"), l0 + l1 + l2 + l3);
    RunResult r = run(LEMDEX, "dict");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "j is 162 \nj is 162 \n40: /x \nj is 47 \nj is 171 \ncount 0 count2 = 0\n");
    std::string out = read_file(file("lemdex"));
    ASSERT_EQ(out.size(), 1020u);
    EXPECT_EQ(le32(out, 4 * 0xA2), l0.size());
    EXPECT_EQ(le32(out, 4 * '/'), l0.size() + l1.size());
    RunResult p = run(PARDEX, "dict");
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "");
}

TEST_F(ToolTest, EmptyAndOverlongInput) {
    write_file(file("empty"), "");
    RunResult r = run(LEMDEX, "empty");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(file("lemdex")), std::string(1020, '\0'));

    // A line longer than 511 bytes counts as one line: the next line gets
    // its own offset, not one inside the long line.
    std::string lng = A + " /" + std::string(700, 'x') + "/\n";
    std::string next = I + " /i/\n";
    write_file(file("long"), "q /q/\n" + lng + next);
    r = run(LEMDEX, "long");
    std::string out = read_file(file("lemdex"));
    EXPECT_EQ(le32(out, 4 * 0xA4), 6 + lng.size());
    EXPECT_EQ(le32(out, 4 * 'x'), 0u);
}

// A dictionary that cannot be opened is named as given and by the host path
// that was tried, with the system's reason; a FIFO is refused at once.
TEST_F(ToolTest, CannotOpenNamesTheHostPath) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(file("kanji").c_str(), 0755), 0);
    struct Case {
        const char* args;
        std::string second;  // the line after "TOOL: couldn't open ARG \n"
    };
    const Case cases[] = {
        {"missing", "tried " + file("missing") + ": No such file or directory"},
        {"fifo", "tried " + file("fifo") + ": not a regular file"},
        {"'\\kanji\\wnndict'", "tried " + file("kanji/wnndict") + ": No such file or directory"},
        {"", "usage: TOOL DICTIONARY"},
    };
    for (const char* tool : {LEMDEX, PARDEX, TABGEN}) {
        std::string name = std::string(tool).substr(std::string(tool).rfind('/') + 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.args);
            RunResult r =
                run_shell(tmp.path, "DOSROOT='" + tmp.path + "' '" + tool + "' " + c.args);
            EXPECT_EQ(r.status, 255);
            std::string given = c.args[0] == '\'' ? "\\kanji\\wnndict" : c.args;
            std::string second = c.second;
            if (second.rfind("usage: ", 0) == 0) second = "usage: " + name + " DICTIONARY";
            EXPECT_EQ(r.out,
                      name + ": couldn't open " + given + " \n" + name + ": " + second + "\n");
        }
        EXPECT_TRUE(others({"fifo", "kanji"}).empty());
    }
}

TEST_F(ToolTest, FailuresLeaveNoOutput) {
    struct Case {
        const char* tool;
        const char* name;
    } cases[] = {{LEMDEX, "lemdex"}, {PARDEX, "pardex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.tool, "missing").status, 255);
        EXPECT_FALSE(file_exists(file(c.name)));
        // An output that cannot be replaced (a directory of that name) keeps
        // its old contents and no temporary file is left.
        write_file(file("dict"), A + " /a/\n");
        ASSERT_EQ(mkdir(file(c.name).c_str(), 0755), 0);
        RunResult r = run(c.tool, "dict");
        EXPECT_EQ(r.status, 255);
        std::string msg = std::string(c.name) + ": couldn't open " + c.name + " \n" + c.name +
                          ": tried " + file(c.name) + ": Is a directory\n";
        ASSERT_GE(r.out.size(), msg.size());
        EXPECT_EQ(r.out.substr(r.out.size() - msg.size()), msg);
        EXPECT_TRUE(others({"dict", c.name}).empty());
        rmdir(file(c.name).c_str());
    }
}

// Offsets are 32-bit in the index and the table: an input over 4 GiB is
// refused (status 1, the old outputs kept), whether its lines all start low
// (one long line of zero bytes) or one starts at 2^32; a file of exactly
// 4 GiB whose last line starts at 2^32 - 1 is indexed.  The files are sparse.
TEST_F(ToolTest, InputOver4GiBIsRefused) {
    const std::string kFour = "4294967296";  // 2^32
    struct Case {
        const char* what;
        std::string make;  // shell commands that make "big"
    };
    const Case cases[] = {
        {"5 GiB of zero bytes", "truncate -s 5G big"},
        {"a line at 2^32", "truncate -s " + kFour +
                               " big && printf '\\n' | dd of=big bs=1 seek=4294967295 "
                               "conv=notrunc 2>/dev/null && printf 'a /b/\\n' >> big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run_shell(tmp.path, c.make).status, 0);
        for (const char* tool : {LEMDEX, PARDEX, TABGEN}) {
            std::string name = std::string(tool).substr(std::string(tool).rfind('/') + 1);
            SCOPED_TRACE(name);
            const char* out = name == "tabgen" ? "revtab" : name.c_str();
            write_file(file(out), "old");
            RunResult r = run(tool, "big");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out,
                      name + ": " + file("big") +
                          " is over 4 GiB: the offsets of its lines do not fit in 32 bits\n");
            EXPECT_EQ(read_file(file(out)), "old");
            unlink(file(out).c_str());
        }
        EXPECT_TRUE(others({"big"}).empty());
        unlink(file("big").c_str());
    }
    // The largest offset that fits.
    ASSERT_EQ(run_shell(tmp.path, "truncate -s " + kFour +
                                      " big && printf '\\nA' | dd of=big bs=1 seek=4294967294 "
                                      "conv=notrunc 2>/dev/null")
                  .status,
              0);
    RunResult r = run(PARDEX, "big");
    EXPECT_EQ(r.status, 0);
    std::string ind = read_file(file("pardex"));
    ASSERT_EQ(ind.size(), 1020u);
    EXPECT_EQ(le32(ind, 4 * 'A'), 0xFFFFFFFFu);
}

int record_of(const std::string& c) {
    return jis2index(unsigned(uint8_t(c[0]) & 0x7F) << 8 | (uint8_t(c[1]) & 0x7F));
}

TEST_F(ToolTest, TabgenEmptyInput) {
    write_file(file("dict"), "");
    RunResult r = run(TABGEN, "dict");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "reverse lookup kanji number is 0\n");
    EXPECT_EQ(read_file(file("revtab")), std::string(224000, '\0'));
    EXPECT_EQ(read_file(file("revdbg")), "");
    EXPECT_TRUE(others({"dict", "revtab", "revdbg"}).empty());
}

TEST_F(ToolTest, TabgenRecordsAndOverflow) {
    // 漢 alone in eleven lines, the first at offset 0; 漢字 (four bytes) and
    // "ab" (two ASCII bytes) are not stored as characters; a CR LF line end
    // is not part of the last candidate.
    std::string text;
    std::vector<uint32_t> offs;
    for (int i = 0; i < 11; ++i) {
        offs.push_back(text.size());
        text += KA + std::string(1, char('a' + i)) + " /" + KAN + "/" + KAN + JI + "/ab/\n";
    }
    uint32_t ji_off = text.size();
    text += "\xA4\xB8 /" + JI + "/\r\n";
    write_file(file("dict"), text);
    RunResult r = run(TABGEN, "dict");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("reverse lookup kanji number is 12\n"), std::string::npos);
    int n = record_of(KAN);
    char idx[64];
    std::snprintf(idx, sizeof idx, "index is %d %d %d\n", n, 0xB4 & 0x7F, 0xC1 & 0x7F);
    EXPECT_NE(r.out.find(idx), std::string::npos);
    EXPECT_NE(r.out.find("1/"), std::string::npos);

    std::string tab = read_file(file("revtab"));
    ASSERT_EQ(tab.size(), 224000u);
    // Offset 0 leaves the first slot empty-looking, so the second line takes
    // it again: slots hold the lines 1..8 and lines 9 and 10 overflow.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(le32(tab, n * 32 + 4 * k), offs[k + 1]) << k;
    EXPECT_EQ(read_file(file("revdbg")),
              "No room in table for " + KAN + "\nNo room in table for " + KAN + "\n");
    EXPECT_EQ(le32(tab, record_of(JI) * 32), ji_off);
    EXPECT_EQ(le32(tab, record_of(JI) * 32 + 4), 0u);
    EXPECT_EQ(le32(tab, record_of("ab") * 32), 0u);
}

// Where a line's fields begin and end, for lines short and long: the first
// "/" after the key's blank opens them, a line cut at 511 bytes ends them.
TEST_F(ToolTest, TabgenFieldsOfALine) {
    const std::string first = "zz /q/\n";  // so the line under test has a nonzero offset
    struct Case {
        const char* what;
        std::string line;
        bool stored;  // 漢 is stored with the line's offset
    };
    const Case cases[] = {
        {"after long fields", "k /" + std::string(72, 'a') + "/" + KAN + "/\n", true},
        {"key beginning with a slash", "/x /" + KAN + "/\n", true},
        {"no blank", "k/" + KAN + "/\n", false},
        {"last field without a slash", "k /" + KAN + "\n", true},
        {"long key", std::string(70, 'k') + " /" + KAN + "/\n", true},
        {"slash before the blank", "k/y /" + KAN + "/\n", true},
        {"cut at 511 bytes", "k /" + std::string(506, 'x') + "/" + KAN + "/\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file("dict"), first + c.line);
        RunResult r = run(TABGEN, "dict");
        EXPECT_EQ(r.status, 0);
        std::string tab = read_file(file("revtab"));
        ASSERT_EQ(tab.size(), 224000u);
        EXPECT_EQ(le32(tab, record_of(KAN) * 32), c.stored ? first.size() : 0u);
        EXPECT_NE(r.out.find(std::string("reverse lookup kanji number is ") +
                             (c.stored ? "1" : "0") + "\n"),
                  std::string::npos);
    }
}

// What tabgen writes for a dictionary, worked out line by line from the
// format's rules: a line is at most 511 bytes, LF included, and a longer one
// is cut there and its rest skipped; fields open at the first "/" after the
// first blank and end at the next "/" or at the line's end without its LF and
// one CR before it.
struct TabgenOutput {
    std::string revtab, revdbg, out;
};

TabgenOutput tabgen_by_the_rules(const std::string& d) {
    constexpr size_t kLineMax = 511;
    TabgenOutput r{std::string(224000, '\0'), "", ""};
    std::vector<int> filled(7000);
    long count = 0;
    for (size_t pos = 0; pos < d.size();) {
        size_t cut = std::min(d.size(), pos + kLineMax);
        size_t lf = d.find('\n', pos);
        size_t len = lf < cut ? lf + 1 - pos : cut - pos;
        size_t next = pos + len;
        if (lf >= cut && len == kLineMax) next = std::min(d.size(), d.find('\n', cut) + 1);
        std::string line = d.substr(pos, len);
        uint32_t off = uint32_t(pos);
        pos = next;
        size_t end = line.size();
        if (end > 0 && line[end - 1] == '\n') --end;
        if (end > 0 && line[end - 1] == '\r') --end;
        size_t at = line.find('/', std::min(line.find(' '), end));
        if (at >= end) continue;
        for (size_t k = at + 1; k <= end; ++k) {
            if (k < end && line[k] != '/') continue;
            std::string f = line.substr(at + 1, k - at - 1);
            at = k;
            if (f.size() != 2 || uint8_t(f[0]) < 0x80 || uint8_t(f[1]) < 0x80) continue;
            int n = record_of(f);
            r.out += "index is " + std::to_string(n) + " " + std::to_string(uint8_t(f[0]) & 0x7F) +
                     " " + std::to_string(uint8_t(f[1]) & 0x7F) + "\n";
            if (filled[n] < 8) {
                for (int b = 0; b < 4; ++b)
                    r.revtab[n * 32 + filled[n] * 4 + b] = char(off >> 8 * b);
                if (off != 0) ++filled[n];
            } else {
                r.revdbg += "No room in table for " + f + "\n";
            }
            r.out += std::to_string(++count) + "/";
        }
    }
    r.out += "reverse lookup kanji number is " + std::to_string(count) + "\n";
    return r;
}

// tabgen searches whole lines 64 bytes at a time, so each line shape is put
// at every position a 64-byte step can meet it, in dictionaries large enough
// that lines also cross from one read of 128 KiB to the next.
TEST_F(ToolTest, TabgenAgreesWithTheRulesAtEveryPosition) {
    const std::vector<std::string> chars = {KAN, JI, A, "\xB0\xA1", "\xCF\xD3", "\xA1\xA1"};
    auto shapes = [&](const std::string& c, const std::string& pad) {
        return std::vector<std::string>{
            "k" + pad + " /" + c + "/\n",
            "k" + pad + " /" + c + "\n",
            "k" + pad + " /" + c + "\r\n",
            "k" + pad + " /" + c + "\r\r\n",
            "k" + pad + " /" + c + KAN + "/" + c + "x/x" + c + "/" + c + "/\n",
            "k" + pad + "/" + c + "/\n",
            "/" + c + "/" + pad + " /" + c + "/\n",
            "k /" + pad + "/" + c + "/ab/" + c + "/\n",
            "k\t" + pad + "/" + c + "/ /" + c + "/\n",
            "k /" + std::string(440, 'x') + pad + "/" + c + "/" + c + "/" + c + "\n",
        };
    };
    auto build = [&](size_t at_least, const std::string& tail) {
        std::string d;
        for (size_t round = 0; d.size() < at_least; ++round) {
            for (size_t p = 0; p < 80; ++p) {
                std::string pad(p + round % 3, char('a' + p % 26));
                for (const std::string& line : shapes(chars[(p + round) % chars.size()], pad))
                    d += line;
            }
        }
        return d + tail;
    };
    struct Case {
        const char* what;
        std::string dict;
    };
    const Case cases[] = {
        {"one read", build(1, "")},
        {"several reads", build(300000, "")},
        {"last line without an LF", build(140000, "k /" + JI + "/" + KAN)},
        {"last line ending in CR", build(1, "k /" + JI + "\r")},
        {"lines about 511 bytes long",
         [&] {
             // Lines of 505 to 520 bytes ending in three candidates, each
             // length starting at every position of a 64-byte step.
             std::string d;
             for (size_t at = 0; at < 64; ++at) {
                 d += std::string(at, 'k') + " /" + A + "/\n";
                 for (size_t n = 505; n <= 520; ++n)
                     d +=
                         "k /" + std::string(n - 13, 'x') + "/" + KAN + "/" + JI + "/" + KAN + "\n";
             }
             return build(1, d);
         }()},
        {"long line of candidates",
         [&] {
             std::string d = "k /";
             for (int k = 0; k < 400; ++k) d += KAN + "/";
             return build(1, d + "\nk /" + JI + "/\n");
         }()},
        {"long line across two reads",
         build(131000, "k /" + std::string(5000, 'x') + "/" + KAN + "/\nk /" + KAN + "/\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file("dict"), c.dict);
        RunResult r = run(TABGEN, "dict");
        EXPECT_EQ(r.status, 0);
        TabgenOutput want = tabgen_by_the_rules(c.dict);
        EXPECT_TRUE(r.out == want.out) << "standard output differs";
        EXPECT_TRUE(read_file(file("revtab")) == want.revtab) << "revtab differs";
        EXPECT_TRUE(read_file(file("revdbg")) == want.revdbg) << "revdbg differs";
    }
}

TEST_F(ToolTest, TabgenFailures) {
    // A missing input keeps an existing table and leaves no temporary file.
    write_file(file("revtab"), "old");
    RunResult r = run(TABGEN, "missing");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(file("revtab")), "old");
    EXPECT_TRUE(others({"revtab"}).empty());
    // An output that cannot be replaced is a failure, not a success.
    unlink(file("revtab").c_str());
    ASSERT_EQ(mkdir(file("revtab").c_str(), 0755), 0);
    write_file(file("dict"), A + " /" + KAN + "/\n");
    r = run(TABGEN, "dict");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(others({"dict", "revtab"}).empty());
}

}  // namespace
