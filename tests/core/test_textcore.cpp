// The text core on its own: the edit operations and their change records,
// the readers and the writer, the search and the dictionary parsers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dictparse.h"
#include "textfile.h"
#include "textstore.h"

namespace {

std::vector<Change> seen;
std::vector<std::string> seen_removed, seen_inserted;
void record(const Change& c) {
    seen.push_back(c);
    seen_removed.emplace_back(c.removed);
    seen_inserted.emplace_back(c.inserted);
}

// Copies the whole text out of the store, so a snapshot taken before an edit can be compared after
// it.
std::vector<std::string> all_lines() {
    std::vector<std::string> v;
    for (int32_t n = 0; n < store_lines(); ++n) v.emplace_back(line_view(n));
    return v;
}

void set_text(const std::vector<std::string>& lines) {
    store_reset();
    // Inserting at the current line count appends. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    for (const std::string& l : lines) ASSERT_EQ(insert_line(store_lines(), l), EditStatus::Done);
}

// Undoes one change from its record alone: the proof that it is complete.
void undo(const Change& c, const std::string& removed, const std::string& inserted) {
    switch (c.kind) {
        case ChangeKind::InsertBytes:
            delete_range(c.line, c.pos, static_cast<int32_t>(inserted.size()));
            break;
        case ChangeKind::DeleteBytes:
            insert_bytes(c.line, c.pos, removed);
            break;
        case ChangeKind::ReplaceLine:
            replace_line(c.line, removed);
            break;
        case ChangeKind::SplitLine:
            join_line(c.line);
            break;
        case ChangeKind::JoinLines:
            split_line(c.line, c.pos);
            break;
        case ChangeKind::InsertLines:
            for (int32_t k = 0; k < c.count; ++k) remove_line(c.line);
            break;
        case ChangeKind::DeleteLines: {
            size_t from = 0;
            for (int32_t k = 0; k < c.count; ++k) {
                size_t lf = removed.find('\n', from);
                std::string one = removed.substr(from, lf == std::string::npos ? lf : lf - from);
                insert_line(c.line + k, one);
                from = lf + 1;
            }
            break;
        }
    }
}

class TextCore : public ::testing::Test {
  protected:
    void SetUp() override {
        store_reset();
        store_fail_after(-1);
        seen.clear();
        seen_removed.clear();
        seen_inserted.clear();
    }
    void TearDown() override {
        set_change_observer(nullptr);
        store_reset();
    }
};

TEST_F(TextCore, EditsReportWhatTheyChangedAndUndoFromTheRecord) {
    struct Case {
        const char* name;
        EditStatus (*op)();
        std::vector<std::string> after;
        ChangeKind kind;
        int32_t line, pos;
    };
    const std::vector<std::string> before = {"abc", "\xA4\xA2\xFF", "", "xyz"};
    const Case cases[] = {
        {"insert",
         [] { return insert_bytes(1, 2, "QQ"); },
         {"abc", "\xA4\xA2QQ\xFF", "", "xyz"},
         ChangeKind::InsertBytes,
         1,
         2},
        {"delete",
         [] { return delete_range(0, 1, 5); },
         {"a", "\xA4\xA2\xFF", "", "xyz"},
         ChangeKind::DeleteBytes,
         0,
         1},
        {"replace",
         [] { return replace_line(3, "new"); },
         {"abc", "\xA4\xA2\xFF", "", "new"},
         ChangeKind::ReplaceLine,
         3,
         0},
        {"split",
         [] { return split_line(0, 1); },
         {"a", "bc", "\xA4\xA2\xFF", "", "xyz"},
         ChangeKind::SplitLine,
         0,
         1},
        {"join",
         [] { return join_line(1); },
         {"abc", "\xA4\xA2\xFF", "xyz"},
         ChangeKind::JoinLines,
         1,
         3},
        {"insert line",
         [] { return insert_line(4, "end"); },
         {"abc", "\xA4\xA2\xFF", "", "xyz", "end"},
         ChangeKind::InsertLines,
         4,
         0},
        {"remove line",
         [] { return remove_line(0); },
         {"\xA4\xA2\xFF", "", "xyz"},
         ChangeKind::DeleteLines,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_text(before);
        seen.clear();
        seen_removed.clear();
        seen_inserted.clear();
        set_change_observer(record);
        ASSERT_EQ(c.op(), EditStatus::Done);
        set_change_observer(nullptr);
        EXPECT_EQ(all_lines(), c.after);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, c.kind);
        EXPECT_EQ(seen[0].line, c.line);
        EXPECT_EQ(seen[0].pos, c.pos);
        undo(seen[0], seen_removed[0], seen_inserted[0]);
        EXPECT_EQ(all_lines(), before);
    }
}

TEST_F(TextCore, RefusalsChangeNothing) {
    // No length limit but memory: lines far past the old 511 bytes join and grow.
    set_text({std::string(510, 'a'), "bb"});
    EXPECT_EQ(insert_bytes(0, 0, "xy"), EditStatus::Done);
    EXPECT_EQ(join_line(0), EditStatus::Done);
    EXPECT_EQ(insert_line(1, std::string(70000, 'c')), EditStatus::Done);
    EXPECT_EQ(all_lines(), (std::vector<std::string>{"xy" + std::string(510, 'a') + "bb",
                                                     std::string(70000, 'c')}));
    set_text({std::string(510, 'a'), "bb"});
    EXPECT_EQ(insert_bytes(5, 0, "x"), EditStatus::BadPosition);
    EXPECT_EQ(join_line(1), EditStatus::BadPosition);
    EXPECT_EQ(all_lines(), (std::vector<std::string>{std::string(510, 'a'), "bb"}));
    // A join whose memory runs out leaves both lines as they were.
    set_text({std::string(3000, 'j'), std::string(2000, 'k')});
    store_fail_after(0);
    EXPECT_EQ(join_line(0), EditStatus::NoMemory);
    EXPECT_EQ(split_line(0, 1000), EditStatus::NoMemory);
    store_fail_after(-1);
    EXPECT_EQ(all_lines(),
              (std::vector<std::string>{std::string(3000, 'j'), std::string(2000, 'k')}));
    // A new text's block has its exact size, so the next byte needs memory.
    set_text({"abc"});
    store_fail_after(0);
    EXPECT_EQ(insert_bytes(0, 1, "x"), EditStatus::NoMemory);
    store_fail_after(-1);
    EXPECT_EQ(all_lines(), std::vector<std::string>{"abc"});
}

TEST_F(TextCore, ManyLinesAcrossBlocksStayInOrder) {
    // Enough lines for several blocks, then edits in the middle that grow
    // and split them.
    LineBatch batch;
    // A plain vector that receives the same edits as the store and serves as the reference.
    std::vector<std::string> want;
    for (int i = 0; i < 50000; ++i) {
        std::string l = "line " + std::to_string(i);
        ASSERT_TRUE(batch.add(l.data(), l.size()));
        want.push_back(l);
    }
    // All 50000 lines enter the store in a single edit.
    ASSERT_EQ(insert_batch(0, batch), EditStatus::Done);
    for (int i = 0; i < 3000; ++i) {
        // The line starts with 10 bytes, so 391 insertions bring it to 401 and cause the first
        // split. Each later split comes after 201 more, which makes 13 in the 3000 turns.
        ASSERT_EQ(insert_bytes(25000, 0, "x"), EditStatus::Done) << i;
        want[25000].insert(0, "x");
        if (line_len(25000) > 400) {
            ASSERT_EQ(split_line(25000, 200), EditStatus::Done);
            // The tail must be copied into the new line before the old one is cut to 200 bytes, or
            // it would be lost.
            want.insert(want.begin() + 25001, want[25000].substr(200));
            want[25000].resize(200);
        }
        if (i % 7 == 0) {
            ASSERT_EQ(remove_line(40000), EditStatus::Done);
            want.erase(want.begin() + 40000);
        }
    }
    EXPECT_EQ(all_lines(), want);
    // The text of each line must also end in a NUL exactly at its length; callers may use it as a
    // C string.
    for (int32_t n = 0; n < store_lines(); ++n)
        ASSERT_EQ(std::strlen(line_text(n)), static_cast<size_t>(line_len(n)));
}

// A long line is edited through a room kept open where it was last edited;
// every reader, every other edit and a refused growth see the bytes a plain
// list of lines holds after the same operations.
TEST_F(TextCore, ALongLineEditedInPlaceReadsAsAListOfLines) {
    std::vector<std::string> want = {"before", std::string(40000, 'a'), "after", "end"};
    for (size_t i = 0; i < want[1].size(); i += 7) want[1][i] = static_cast<char>('b' + i % 20);
    set_text(want);
    std::mt19937 rng(7);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    int32_t caret = 100;
    const std::string pieces[] = {"x", "\xA4\xA2", "yz", std::string(20000, 'W'), "needle"};
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int32_t len = static_cast<int32_t>(want[1].size());
        // Mostly typing near the caret, now and then elsewhere.
        if (pick(10) == 0) caret = pick(len + 1);
        caret = std::min(std::max(caret + pick(5) - 2, 0), len);
        switch (pick(12)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const std::string& b = pieces[pick(100) == 0 ? 3 : pick(3)];
                ASSERT_EQ(insert_bytes(1, caret, b), EditStatus::Done);
                want[1].insert(static_cast<size_t>(caret), b);
                caret += static_cast<int32_t>(b.size());
                break;
            }
            case 4:
            case 5: {
                const int32_t n = 1 + pick(3);
                const int32_t at = caret > 0 && pick(2) == 0 ? caret - 1 : caret;
                ASSERT_EQ(delete_range(1, at, n), EditStatus::Done);
                want[1].erase(static_cast<size_t>(at), static_cast<size_t>(n));
                caret = at;
                break;
            }
            case 6: {
                // Mostly the screen's reads about the caret, where the room is.
                const bool near = pick(4) != 0;
                const int32_t from = near ? std::max(caret - pick(100), 0) : pick(len + 1);
                const int32_t to = near ? caret + pick(100) : from + pick(200);
                const std::string_view part = line_part(1, from, to);
                ASSERT_EQ(part, std::string_view(want[1]).substr(static_cast<size_t>(from),
                                                                 static_cast<size_t>(to - from)));
                break;
            }
            case 7: {
                // The lines beside it, in the same block.
                const int32_t other = pick(2) == 0 ? 0 : 2;
                ASSERT_EQ(insert_bytes(other, 1, "q"), EditStatus::Done);
                want[static_cast<size_t>(other)].insert(1, "q");
                break;
            }
            case 8:
                if (pick(4) == 0) {
                    ASSERT_EQ(std::string(line_text(1)), want[1]);
                } else {
                    int32_t fl = -1, fp = -1;
                    const bool found = find_text("needle", 1, 0, false, &fl, &fp);
                    const size_t k = want[1].find("needle");
                    ASSERT_EQ(found && fl == 1, k != std::string::npos);
                    if (found && fl == 1) {
                        ASSERT_EQ(fp, static_cast<int32_t>(k));
                    }
                }
                break;
            case 9:
                // A growth of the room refused for memory leaves the line as it was.
                store_fail_after(0);
                if (insert_bytes(1, caret, pieces[3]) == EditStatus::Done)
                    want[1].insert(static_cast<size_t>(caret), pieces[3]);
                store_fail_after(-1);
                ASSERT_EQ(all_lines(), want);
                break;
            case 10:
                if (len > 30000) {
                    ASSERT_EQ(split_line(1, caret), EditStatus::Done);
                    ASSERT_EQ(join_line(1), EditStatus::Done);
                }
                break;
            default:
                ASSERT_EQ(line_len(1), static_cast<int32_t>(want[1].size()));
                ASSERT_EQ(std::string(line_text(0)), want[0]);
                ASSERT_EQ(std::string(line_text(2)), want[2]);
                break;
        }
    }
    EXPECT_EQ(all_lines(), want);
}

TEST_F(TextCore, FindTextForwardAndBackward) {
    set_text({"abc abc", "", "xabcx", "q"});
    struct Case {
        const char* needle;
        int32_t line, pos;
        bool backward;
        bool found;
        int32_t want_line, want_pos;
    } cases[] = {
        {"abc", 0, 0, false, true, 0, 0}, {"abc", 0, 1, false, true, 0, 4},
        {"abc", 0, 5, false, true, 2, 1}, {"abc", 2, 2, false, false, 0, 0},
        {"abc", 2, 2, true, true, 0, 0},  {"abc", 3, 0, true, true, 2, 1},
        {"cx", 0, 0, false, true, 2, 3},  {"c\n", 0, 0, false, false, 0, 0},
        {"q", 0, 99, false, true, 3, 0},  {"zz", 0, 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1, which is no valid position, shows up a search that reports success
        // without setting its results.
        int32_t l = -1, p = -1;
        EXPECT_EQ(find_text(c.needle, c.line, c.pos, c.backward, &l, &p), c.found) << c.needle;
        if (c.found) {
            EXPECT_EQ(l, c.want_line) << c.needle << " from " << c.line << "," << c.pos;
            EXPECT_EQ(p, c.want_pos) << c.needle << " from " << c.line << "," << c.pos;
        }
    }
}

// The step back, the next character start and the last character against a
// walk from the start of the line (a byte with bit 7 set and a byte after it
// are one character), on random lines of ASCII, two-byte pairs and broken
// lone high bytes, long runs of two-byte bytes included: the step only looks
// back over the run.
TEST_F(TextCore, SteppingBackMatchesAWalkFromTheStart) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a', ' ', '\xA4', '\xB0', '\xFE'};
    for (int round = 0; round < 3000; ++round) {
        std::string t;
        const size_t len = round < 20 ? 2000 + rng() % 3 : rng() % 40;
        for (size_t k = 0; k < len; ++k)
            t += round < 20 && k > 0 ? '\xA4' : alphabet[rng() % std::size(alphabet)];
        // The walk: starts[i] is the start of the character that covers i.
        std::vector<int32_t> start(t.size() + 1, 0);
        int32_t last = -1;
        for (size_t p = 0; p < t.size();) {
            size_t w = (static_cast<unsigned char>(t[p]) & 0x80) != 0 && p + 1 < t.size() ? 2 : 1;
            for (size_t k = p; k < p + w; ++k) start[k] = static_cast<int32_t>(p);
            last = static_cast<int32_t>(p);
            p += w;
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(last_char_index(t.c_str()), last);
        for (size_t i = 1; i <= t.size(); ++i)
            ASSERT_EQ(backward_width(t.c_str(), static_cast<int32_t>(i)),
                      static_cast<int>(i) - start[i - 1])
                << "at " << i;
        // The character start at or after i: i itself, or the end of the
        // character i is inside.
        for (size_t i = 0; i < t.size(); ++i) {
            size_t want = start[i] == static_cast<int32_t>(i) ? i : i + 1;
            ASSERT_EQ(char_start_from(t.c_str(), static_cast<int32_t>(i)),
                      static_cast<int32_t>(want))
                << "from " << i;
        }
    }
}

// Writes the bytes to a new temporary file and returns its path; the caller removes the file.
std::string temp_with(const std::string& bytes) {
    // mkstemp writes the unique name over the X characters, so this must be a modifiable array.
    char name[] = "/tmp/textcore-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // The stream takes over fd, so fclose closes both. The write goes by size, which keeps NUL
    // bytes in the data.
    FILE* fp = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
    return name;
}

// Reads the bytes as a file in the given code and returns the lines as the store then holds them.
// The batch keeps the lines itself, so it can be inserted after the file is gone.
std::vector<std::string> read_as(const std::string& bytes, FileCode code) {
    std::string path = temp_with(bytes);
    FILE* fp = std::fopen(path.c_str(), "rb");
    store_reset();
    LineReader r(fp);
    LineBatch batch;
    EXPECT_TRUE(r.read_all(code, batch));
    std::fclose(fp);
    std::remove(path.c_str());
    insert_batch(0, batch);
    return all_lines();
}

TEST_F(TextCore, ReadersTakeEachLineWhole) {
    const std::string k200 = std::string(198, 'a') + "\xA4\xA2";  // a pair past 199 bytes
    struct Case {
        const char* name;
        std::string bytes;
        FileCode code;
        std::vector<std::string> want;
    } cases[] = {
        {"lf and crlf", "a\nb\r\nc", EUC, {"a", "b", "c"}},
        {"nul dropped", std::string("a\0b\n", 4), EUC, {"ab"}},
        {"0xFF is a byte like others", "a\n\xFF\nb\xFF\n", EUC, {"a", "\xFF", "b\xFF"}},
        {"long line whole", k200 + "\n", EUC, {k200}},
        {"199 bytes and CR LF",
         std::string(199, 'b') + "\r\nz\n",
         EUC,
         {std::string(199, 'b'), "z"}},
        {"CR at the end of the file stays", "a\r", EUC, {"a\r"}},
        {"nul in a long line",
         std::string(300, 'n') + std::string("\0", 1) + "m\n",
         EUC,
         {std::string(300, 'n') + "m"}},
        {"jis long line whole",
         "\x1b$B" + std::string(400, '$') + "\x1b(Jx\n",
         JIS,
         {std::string(400, '\xA4') + "x"}},
        {"jis kanji", "\x1b$B$\"\x1b(Jx\n", JIS, {"\xA4\xA2x"}},
        {"jis tab stays a tab", "a\tb\n", JIS, {"a\tb"}},
        {"jis tab in a kanji run", "\x1b$B$\"\t$\"\x1b(B\n", JIS, {"\xA4\xA2\t\xA4\xA2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_as(c.bytes, c.code), c.want) << c.name;

    // Lines that cross the read blocks and the store's blocks come out
    // whole, among CR LF lines, long lines (one longer than a read block,
    // one longer than a store block) and empty ones.
    std::string big;
    std::vector<std::string> want;
    for (int i = 0; big.size() < 3 * kReadBlock; ++i) {
        std::string t = "\xA4\xA2 row " + std::to_string(i);
        if (i % 1000 == 999) t = std::string(300, 'L');
        if (i == 5000) t = std::string(kReadBlock + 77, 'M') + "\r";  // a CR just before the end
        if (i == 9000) t = std::string(3 * 1024 * 1024, '\xB0');
        if (i % 97 == 0) t.clear();
        big += t + (i % 7 == 3 ? "\r\n" : "\n");
        // A CR right before the LF is the line end's.
        std::string w = t;
        if (i % 7 != 3 && !w.empty() && w.back() == '\r') w.pop_back();
        want.push_back(w);
    }
    EXPECT_EQ(read_as(big, EUC), want);

    // Blocks of 64 bytes with no line end, one, a few and 64 of them, in
    // runs longer than the reader gathers at once.
    big.clear();
    want.clear();
    for (int i = 0; big.size() < 2 * kReadBlock; ++i) {
        const size_t len = i % 5000 < 3000 ? 0 : static_cast<size_t>(i % 131);
        want.push_back(std::string(len, static_cast<char>('a' + i % 26)));
        big += want.back() + "\n";
    }
    EXPECT_EQ(read_as(big, EUC), want);

    // One-byte katakana in JIS become pairs: a text of twice the file's
    // size, more store blocks than the file's size foresees.
    big.clear();
    want.clear();
    for (int i = 0; big.size() < (8u << 20); ++i) {
        const std::string kana(40 + i % 23, static_cast<char>(0x21 + i % 60));
        big += "\x1b(I" + kana + "\x1b(Jn\n";
        std::string w;
        for (char c : kana) w += std::string("\x8E") + static_cast<char>(c | 0x80);
        want.push_back(w + "n");
    }
    EXPECT_EQ(read_as(big, JIS), want);
}

// The text written in code with line_end (and a byte-order mark), as the
// bytes of the file it makes.
std::string written_as(FileCode code, const char* end, bool bom = false) {
    // The empty temporary file only provides a free name; it is opened again for writing below.
    std::string path = temp_with("");
    FILE* wf = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(write_text_to(wf, code, end, bom));
    std::fclose(wf);
    FILE* in = std::fopen(path.c_str(), "rb");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) out.append(buf, n);
    std::fclose(in);
    std::remove(path.c_str());
    return out;
}

// Reads bytes in code into the text and writes it back with line_end.
std::string round_trip(const std::string& bytes, FileCode code, const char* end, bool* crlf) {
    // Reads like read_as, but also reports whether the first line end was CR LF, which is known
    // only after read_all. The text passes to written_as through the store.
    std::string path = temp_with(bytes);
    FILE* fp = std::fopen(path.c_str(), "rb");
    store_reset();
    LineReader r(fp);
    LineBatch batch;
    EXPECT_TRUE(r.read_all(code, batch));
    *crlf = r.first_end_crlf();
    std::fclose(fp);
    std::remove(path.c_str());
    insert_batch(0, batch);
    return written_as(code, end);
}

TEST_F(TextCore, FilesComeBackAsTheyWere) {
    std::string kana_line;
    for (int i = 0; i < 400; ++i) kana_line += "\xA4\xA2";
    std::string mixed;
    for (int i = 0; i < 150; ++i) mixed += "ab\xB0\xA1";
    std::string jis_long;
    for (int i = 0; i < 150; ++i) jis_long += "ab\x1b$B0!\x1b(J";
    // Runs that cross the writer's parts of a long line stay one run.
    std::string jis_3mb;
    while (jis_3mb.size() < (3u << 20))
        jis_3mb += "a\x1b$B" + std::string(2 * 1021, '!') + "\x1b(J";
    struct Case {
        const char* name;
        std::string bytes;
        FileCode code;
        const char* end;
        bool crlf;
    } cases[] = {
        {"long ASCII line", std::string(1000, 'x') + "\nshort\n", EUC, "\n", false},
        {"long kana line", kana_line + "\n", EUC, "\n", false},
        {"long mixed line, CR LF", mixed + "\r\n" + mixed + "\r\n", EUC, "\r\n", true},
        {"0xFF lines", "\xFF\n\xFF\xFF\nz\n", EUC, "\n", false},
        {"lines of 199 and 398 bytes", std::string(199, 'q') + "\n" + std::string(398, 'r') + "\n",
         EUC, "\n", false},
        {"line of 3 MB", std::string(3 << 20, 'w') + "\n", EUC, "\n", false},
        {"JIS line of 3 MB in parts", jis_3mb + "\n", JIS, "\n", false},
        {"JIS long line", jis_long + "\n", JIS, "\n", false},
        {"JIS lone ESC", "abc\x1bXyz\n", JIS, "\n", false},
        {"JIS katakana", "\x1b(I12\x1b(Jb\n\x1b$B0!\x1b(I3\x1b(J\n", JIS, "\n", false},
        {"JIS 1990 announcer", "\x1b&@\x1b$B0!\x1b(J\n", JIS, "\n", false},
        {"JIS CR LF", "a\r\nb\r\n", JIS, "\r\n", true},
    };
    for (const Case& c : cases) {
        bool crlf = false;
        EXPECT_EQ(round_trip(c.bytes, c.code, c.end, &crlf), c.bytes) << c.name;
        EXPECT_EQ(crlf, c.crlf) << c.name;
    }
}

// iconv's conversion of bytes: the oracle of the codes.
std::string iconv_of(const std::string& bytes, const char* from, const char* to) {
    std::string in = temp_with(bytes);
    std::string cmd = std::string("iconv -f ") + from + " -t " + to + " '" + in + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the command's exit status, which is not 0 when iconv could not convert the
    // input.
    EXPECT_EQ(pclose(p), 0) << cmd;
    std::remove(in.c_str());
    return out;
}

TEST_F(TextCore, UnicodeAndShiftJisRoundTripAgainstIconv) {
    // EUC-JP text with kana, kanji of both levels, symbols, a long line and
    // CR LF; iconv gives its UTF-8 and Shift_JIS forms.
    std::string euc = "abc \xA4\xA2\xA4\xA4 \xB4\xC1\xBB\xFA \xE8\xA2 \xA1\xC1\xA2\xAE\n";
    std::string long_line;
    for (int i = 0; i < 300; ++i) long_line += "\xA5\xAB";
    euc += long_line + "\n\n0xFF-free end\n";
    struct Case {
        FileCode code;
        const char* iconv_name;
        const char* end;
        bool bom;
        int copies = 1;  // a text of many blocks goes through every slot of the read-ahead
    } cases[] = {
        {UTF8, "UTF-8", "\n", false},
        {UTF8, "UTF-8", "\r\n", false},
        {UTF8, "UTF-8", "\n", true},
        {SJIS, "SHIFT_JIS", "\n", false},
        {SJIS, "SHIFT_JIS", "\r\n", false},
        {UTF8, "UTF-8", "\n", false, 8000},
        {SJIS, "SHIFT_JIS", "\r\n", false, 8000},
    };
    const std::string one = euc;
    for (const Case& c : cases) {
        euc.clear();
        for (int i = 0; i < c.copies; ++i) euc += one;
        std::string src = euc;
        if (std::string(c.end) == "\r\n") {
            src.clear();
            for (char ch : euc) {
                if (ch == '\n') src += '\r';
                src += ch;
            }
        }
        std::string file = iconv_of(src, "EUC-JP", c.iconv_name);
        if (c.bom) file = "\xEF\xBB\xBF" + file;
        SCOPED_TRACE(std::string(c.iconv_name) + (c.bom ? " with BOM" : "") + " x" +
                     std::to_string(c.copies));
        // The code is found from the bytes.
        std::string path = temp_with(file);
        FILE* fp = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(detect_file_code(fp), c.code);
        store_reset();
        LineReader r(fp);
        LineBatch batch;
        ASSERT_TRUE(r.read_all(c.code, batch));
        std::fclose(fp);
        std::remove(path.c_str());
        EXPECT_EQ(r.report().bom, c.bom);
        EXPECT_FALSE(r.report().substituted());
        insert_batch(0, batch);
        // The text is the EUC-JP iconv gives.
        std::string held;
        each_line([&](std::string_view t) {
            held += std::string(t) + "\n";
            return true;
        });
        EXPECT_TRUE(held == euc);
        // Written back in its code it is the same file.
        EXPECT_TRUE(written_as(c.code, c.end, c.bom) == file);
    }
}

TEST_F(TextCore, ACharacterWithoutJisFormIsReported) {
    // An emoji on line 2 of a UTF-8 file.
    std::string path = temp_with("ok\nsmile \xF0\x9F\x98\x80\n");
    FILE* fp = std::fopen(path.c_str(), "rb");
    LineReader r(fp);
    LineBatch batch;
    ASSERT_TRUE(r.read_all(UTF8, batch));
    std::fclose(fp);
    std::remove(path.c_str());
    EXPECT_TRUE(r.report().substituted());
    // The report counts lines from 1, while the store counts from 0: the same line is line_view(1)
    // below.
    EXPECT_EQ(r.report().unholdable.line, 2u);
    insert_batch(0, batch);
    // The four bytes of the emoji are replaced by one substitute character, and the text before it
    // stays.
    EXPECT_EQ(line_view(1), std::string("smile ") + kGetaEuc);
}

TEST_F(TextCore, WriterInBothCodes) {
    set_text({"a\xA4\xA2", "", "\xB0\xA1z"});
    EXPECT_EQ(written_as(EUC, "\n"), "a\xA4\xA2\n\n\xB0\xA1z\n");
    EXPECT_EQ(written_as(EUC, "\r\n"), "a\xA4\xA2\r\n\r\n\xB0\xA1z\r\n");
    // The escapes stand only around the two-byte characters, and each line is back in single-byte
    // mode before its end. The empty line gets none. B0 A1 loses its top bits and becomes 30 21,
    // written as 0!.
    EXPECT_EQ(written_as(JIS, "\n"), "a\x1b$B$\"\x1b(J\n\n\x1b$B0!\x1b(Jz\n");
}

// A full disk fails the save in every code, where the blocks are
// converted and written on threads of their own too, and nothing claims
// the text was written.
TEST_F(TextCore, WriterReportsAFullDisk) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i) lines.push_back("\xA4\xA2 line " + std::to_string(i));
    set_text(lines);
    for (FileCode code : {EUC, JIS, UTF8, SJIS}) {
        FILE* fp = std::fopen("/dev/full", "wb");
        ASSERT_NE(fp, nullptr);
        errno = 0;
        EXPECT_FALSE(write_text_to(fp, code, "\n", false) && std::fflush(fp) == 0)
            << static_cast<int>(code);
        EXPECT_EQ(errno, ENOSPC) << static_cast<int>(code);
        std::fclose(fp);
    }
}

// The JIS writer against a byte-at-a-time form of its rule, for runs of
// one-byte and two-byte characters of every length up to a few times the
// sixteen bytes the writer takes at once, each starting at every position;
// iconv reads every line back as the text.
TEST_F(TextCore, JisRunsOfEveryLengthAtEveryPosition) {
    auto by_the_rule = [](const std::string& line) {
        std::string out;
        bool kanji = false;
        for (char c : line) {
            const bool high = (static_cast<unsigned char>(c) & 0x80) != 0;
            if (high != kanji) out += kanji ? "\x1b(J" : "\x1b$B";
            kanji = high;
            out += static_cast<char>(c & 0x7F);
        }
        return out + (kanji ? "\x1b(J\n" : "\n");
    };
    std::vector<std::string> lines;
    for (size_t lead = 0; lead < 18; ++lead)
        for (size_t run = 1; run <= 20; ++run) {
            std::string kana;
            for (size_t k = 0; k < run; ++k) kana += k % 2 ? "\xB4\xC1" : "\xA4\xA2";
            lines.push_back(std::string(lead, 'a') + kana + std::string(run % 7, 'z') + kana);
            lines.push_back(kana + std::string(lead, 'b'));
        }
    set_text(lines);
    std::string want, euc;
    for (const std::string& l : lines) {
        want += by_the_rule(l);
        euc += l + "\n";
    }
    const std::string jis = written_as(JIS, "\n");
    EXPECT_TRUE(jis == want);
    EXPECT_TRUE(iconv_of(jis, "ISO-2022-JP", "EUC-JP") == euc);
}

TEST_F(TextCore, DictionaryParsers) {
    CandidateRecord c;
    const char line[] = "\xA4\xAB\xA4\xF3 /\xB4\xC1/\xB4\xB6/\n";
    parse_candidate_line(line, static_cast<int>(std::strlen(line)), &c);
    // The slash that closes the line does not begin a third, empty candidate.
    ASSERT_EQ(c.count, 2);
    EXPECT_STREQ(c.key, "\xA4\xAB\xA4\xF3");
    EXPECT_STREQ(c.cand[1], "\xB4\xB6");
    GlosaRecord g;
    const char gl[] = "\xB4\xC1 [\xA4\xAB\xA4\xF3] /China/Han/\n";
    parse_glosa_line(gl, static_cast<int>(std::strlen(gl)), &g);
    ASSERT_EQ(g.count, 2);
    // The reading comes without its square brackets.
    EXPECT_STREQ(g.reading, "\xA4\xAB\xA4\xF3");
    EXPECT_STREQ(g.meaning[1], "Han");
    // A cut never splits a character.
    EXPECT_EQ(char_prefix("a\xA4\xA2", 2), "a");
    // Two calls with the same character must agree; no particular value is expected.
    EXPECT_EQ(revtab_record_of(0xB0, 0xA1), revtab_record_of(0xB0, 0xA1));
}

}  // namespace
