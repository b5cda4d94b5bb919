// English search (ALT-e), entry skeletons (ALT-d), F7 and F8 on a marked
// word or the kanji under the cursor, and the lines appended to the glosa file.
#include <fstream>
#include <sstream>

#include "fixtures/dict_session.h"

namespace {

const char* kMain =
    "!! /x/\n"
    "かんじ /漢字/感じ/\n"
    "じ /字/\n"
    "あざ /字/\n"
    "いぬ /犬/\n";

const char* kGlosa =
    "犬 [いぬ] /dog/hound/\n"
    "熱狗 /hot dog/\n"
    "教義 [きょうぎ] /dogma/\n"
    "大犬 /dog/big dog/\n"
    "猫 [ねこ] /cat/\n"
    "感じ [かんじ] /feeling/\n"
    "感じ [かんじ] /sense/\n";

const char* kToken =
    "!! [!!] /\n"
    "漢字 [かんじ] /\n"
    "犬小屋 [いぬごや] /kennel/\n";

class English : public DictSession {
  protected:
    static std::string read_file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void SetUp() override {
        DictSession::SetUp();
        DictFiles f;
        f.main = kMain;
        f.glosa = kGlosa;
        f.token = kToken;
        open(f);
        one_line();
    }
    std::string glosa() {
        std::ifstream in(kanji + "/glosa", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(English, Search) {
    // dog: every meaning that contains it, one offer per matching meaning,
    // in file order: 犬 dog, 熱狗 hot dog, 教義 dogma, 大犬 dog, 大犬 big dog.
    struct Case {
        const char* input;
        const char* script;
        std::string want;
    } cases[] = {
        {"dog", "<Enter>!", euc("犬")},
        {"dog", "x<Enter>!", euc("熱狗")},
        {"dog", "xx<Enter>!", euc("教義")},
        {"dog", "xxxx<Enter>!", euc("大犬")},
        {"DOG", "xx<Enter>!", euc("教義")},  // both sides folded to lower case
        {"dog", "xxxxxy!", ""},              // all refused: "Word not found ", one key
        {"dog", "<Esc>y!", ""},              // Esc ends after that line
        {"zebra", "y!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.script);
        set_input_mode(1);  // typed in ascii mode
        one_line();
        lookup(c.input, kScanAltE, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(next_key(), '!');
    }
}

TEST_F(English, LearnerOrderPutsWholeWordsAndCommonEntriesFirst) {
    // With "learner on": the meanings where the word stands alone before
    // those where it is inside a longer word, each with the "(P)" entries
    // first, then in file order.
    const char* glosa =
        "熱狗 /hot dog/\n"
        "教義 [きょうぎ] /dogma/(P)/\n"
        "犬 [いぬ] /dog/hound/(P)/\n"
        "独断 [どくだん] /dogmatism/\n"
        "大犬 /big dog/\n";
    std::ofstream(kanji + "/glosa", std::ios::binary) << euc(glosa);
    struct Case {
        int learner;
        const char* script;
        std::string want;
    } cases[] = {
        {1, "<Enter>!", euc("犬")},       {1, "x<Enter>!", euc("熱狗")},
        {1, "xx<Enter>!", euc("大犬")},   {1, "xxx<Enter>!", euc("教義")},
        {1, "xxxx<Enter>!", euc("独断")}, {1, "<Esc>y!", ""},
        {0, "<Enter>!", euc("熱狗")},  // without the setting: file order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " learner " + std::to_string(c.learner));
        set_learner(c.learner);
        set_input_mode(1);
        one_line();
        lookup("dog", kScanAltE, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(next_key(), '!');
    }
    set_learner(0);
}

TEST_F(English, Skeleton) {
    struct Case {
        const char* input;
        const char* script;
        std::string want;
    } cases[] = {
        // 漢字 has no glosa entry: the skeleton at once.
        {"kanji", "<Right><Enter>!", euc("漢字 [かんじ] /")},
        // 感じ has two: each is shown; Enter on the last one shown, then a key: nothing.
        {"kanji", "<Right><Right><Enter>x<Enter>y!", ""},
        {"kanji", "<Right><Right><Enter><Esc>y!", ""},
        // Any other key on the last entry shown: the skeleton.
        {"kanji", "<Right><Right><Enter>xx!", euc("感じ [かんじ] /")},
        {"ji", "!", euc("字 [じ] /")},  // one candidate: no chooser
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        set_input_mode(0);
        one_line();
        set_caret_x(0);
        lookup(c.input, kScanAltD, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(pos.caret_x, static_cast<int>(c.want.size()));
        if (!c.want.empty()) {
            EXPECT_EQ(input.input_mode, 1);  // ascii for the meanings
        }
        EXPECT_EQ(next_key(), '!');
    }
}

TEST_F(English, KanjiUnderCursor) {
    // F7 without a mark: the readings of 字 side by side, one key; on an
    // ASCII character nothing at all.
    set_lines({"a" + euc("字")});
    go(0, 0, 1);
    keys("x!");
    kanji_lookup_command(kKeyF7);
    EXPECT_EQ(next_key(), '!');
    go(0, 0, 0);
    keys("!");
    kanji_lookup_command(kKeyF7);
    EXPECT_EQ(next_key(), '!');
    // A kanji without readings in the table shows nothing and reads no key.
    set_lines({euc("猫")});
    go(0, 0, 0);
    keys("!");
    EXPECT_EQ(show_kanji_readings(0), 0);
    EXPECT_EQ(next_key(), '!');
}

TEST_F(English, ReverseSlotsEndAtFirstZero) {
    // A record holding a line, then 0, then another line: only the first is
    // offered before "Word not found".
    std::string tab = read_file_bytes(kanji + "/revtab");
    std::string ji = euc("字");
    int n = revtab_record_of(static_cast<unsigned char>(ji[0]), static_cast<unsigned char>(ji[1]));
    uint32_t first = get_le32(tab, n * 32);
    ASSERT_NE(first, 0u);
    put_le32(tab, n * 32 + 4, 0);
    put_le32(tab, n * 32 + 8, first);
    put_file(kanji + "/revtab", tab);
    ASSERT_TRUE(open_revtab());
    keys("xx!");
    EXPECT_EQ(reading_choice(ji.c_str()), 0);
    EXPECT_EQ(next_key(), '!');
}

TEST_F(English, MarkedWord) {
    std::string text = euc("漢字") + " " + euc("犬小屋") + " " + euc("犬");
    set_lines({text});
    // No token index: F7 with a mark does nothing and the mark stays.
    set_have_token_index(0);
    go(0, 0, 2);
    set_mark_col(1);
    keys("!");
    kanji_lookup_command(kKeyF7);
    EXPECT_EQ(modes.mark_col, 1);
    EXPECT_EQ(next_key(), '!');
    set_have_token_index(1);

    struct Case {
        int mark_from, cursor, key;
        const char* script;
    } cases[] = {
        {0, 2, kKeyF7, "x!"},  // 漢字: token dictionary, its reading, one key
        {5, 9, kKeyF7, "x!"},  // 犬小屋
        {5, 9, kKeyF8, "n!"},  // F8 asks "Add English? "; n: nothing written
        {12, 12, kKeyF7,
         "xx!"},  // 犬: in the glosa file (one entry, a key), not in the token dictionary
        {12, 12, kKeyF8, "xx!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark_from);
        go(0, 0, c.cursor);
        set_mark_col(c.mark_from + 1);
        keys(c.script);
        kanji_lookup_command(c.key);
        EXPECT_EQ(modes.mark_col, 0);
        EXPECT_EQ(next_key(), '!');
    }
    EXPECT_EQ(glosa(), euc(kGlosa));
}

TEST_F(English, AddEnglishForKanji) {
    // F8 on a marked 字, missing from the glosa file: y, the readings offered
    // in turn (じ, then あざ); Enter on あざ; two answers and Esc.
    set_lines({euc("字")});
    set_have_token_index(1);
    go(0, 0, 0);
    set_mark_col(1);
    keys("yx<Enter>first<Enter>second<Enter><Esc>!");
    kanji_lookup_command(kKeyF8);
    EXPECT_EQ(next_key(), '!');
    EXPECT_EQ(glosa(), euc(kGlosa) + euc("字 [あざ] /first/second/\n"));

    // Now the new entry is shown first (a key); n at the question: nothing written.
    set_mark_col(1);
    keys("xn!");
    kanji_lookup_command(kKeyF8);
    EXPECT_EQ(next_key(), '!');
    // Esc at the first answer: nothing written; then the token dictionary's
    // "Add English? " (n) and the readings of the kanji (a key).
    set_mark_col(1);
    keys("xy<Enter><Esc>nz!");
    kanji_lookup_command(kKeyF8);
    EXPECT_EQ(next_key(), '!');
    EXPECT_EQ(glosa(), euc(kGlosa) + euc("字 [あざ] /first/second/\n"));
}

TEST_F(English, AddEnglishForTokenWord) {
    // 漢字 is in the token dictionary (empty meaning list): F8, y, one answer.
    set_lines({euc("漢字")});
    set_have_token_index(1);
    go(0, 0, 2);
    set_mark_col(1);
    keys("ychinese character<Enter><Esc>!");
    kanji_lookup_command(kKeyF8);
    EXPECT_EQ(next_key(), '!');
    EXPECT_EQ(glosa(), euc(kGlosa) + euc("漢字 [かんじ] /chinese character/\n"));

    // 猫犬 is in neither file: "Add English? " y writes the word as its own
    // reading, and the word still counts as not found, so "Word not found"
    // waits for one more key.
    set_lines({euc("猫犬")});
    go(0, 0, 2);
    set_mark_col(1);
    keys("ycat dog<Enter><Esc>x!");
    kanji_lookup_command(kKeyF8);
    EXPECT_EQ(next_key(), '!');
    EXPECT_EQ(glosa(), euc(kGlosa) + euc("漢字 [かんじ] /chinese character/\n") +
                           euc("猫犬 [猫犬] /cat dog/\n"));
}

TEST_F(English, AppendFailures) {
    // The glosa file cannot be opened for appending (a directory), or a
    // write fails (the device is full): a message that stays until the next
    // key and takes none, nothing claimed.
    unlink((kanji + "/glosa").c_str());
    mkdir((kanji + "/glosa").c_str(), 0755);
    keys("x!");
    EXPECT_EQ(append_glosa_line("a [b] /c/\n"), 0);
    EXPECT_EQ(next_key(), 'x');
    rmdir((kanji + "/glosa").c_str());
    ASSERT_EQ(symlink("/dev/full", (kanji + "/glosa").c_str()), 0);
    keys("x!");
    EXPECT_EQ(append_glosa_line("a [b] /c/\n"), 0);
    EXPECT_EQ(next_key(), 'x');
}

TEST_F(English, ShortAnswer) {
    // After 39 characters the 40th key ends the answer and is lost; Backspace
    // removes one; an extended key's scan code is taken as a character.
    char out[kEnglishAnswerMax + 1];
    std::string forty(40, 'a');
    keys(forty + "!");
    short_answer("", kEnglishAnswerMax, out);
    EXPECT_EQ(std::string(out), std::string(39, 'a'));
    EXPECT_EQ(next_key(), '!');
    keys("ab<BS>c<F2><Enter>!");
    short_answer("", kEnglishAnswerMax, out);
    EXPECT_EQ(std::string(out), std::string("ac") + char(60));
    keys("ab<Esc>!");
    short_answer("", kEnglishAnswerMax, out);
    EXPECT_EQ(std::string(out), "\x1b");
    EXPECT_EQ(next_key(), '!');
}

TEST_F(English, GlosaLineShape) {
    char line[kDictLineBuf];
    ASSERT_TRUE(build_glosa_line(euc("字").c_str(), euc("じ").c_str(), "/a/b/", line, sizeof line));
    EXPECT_EQ(std::string(line), euc("字 [じ] /a/b/\n"));
    // The list holds 119 bytes with its closing "/": two answers of 39
    // characters fit, a third does not and ends the list.
    std::string a39(39, 'w');
    keys(a39 + "<Enter>" + a39 + "<Enter>" + a39 + "<Enter>" + "!");
    ASSERT_EQ(add_english(0, "dog"), 1);
    EXPECT_EQ(next_key(), '!');
    std::string g = glosa();
    EXPECT_EQ(g.substr(euc(kGlosa).size()), "dog [dog] /" + a39 + "/" + a39 + "/\n");
}

// An addition first ends a last line left without its line end, so the new
// entry never joins it; a file that ends properly or is empty gets nothing
// more.  Another editor's addition made meanwhile stays.
TEST_F(English, AnAdditionEndsAnUnfinishedLastLine) {
    const std::string entry = euc("猫 [ねこ] /cat/\n");
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"no final line end", "a [a] /a/", "a [a] /a/\n" + entry},
        {"a final line end", "a [a] /a/\n", "a [a] /a/\n" + entry},
        {"a CR LF end", "a [a] /a/\r\n", "a [a] /a/\r\n" + entry},
        {"empty", "", entry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(kanji + "/glosa", c.before);
        ASSERT_EQ(append_glosa_line(entry.c_str()), 1);
        EXPECT_EQ(glosa(), c.after);
    }
}

}  // namespace

namespace {

// A glosa linked to the read-only shared data: the first addition makes the
// user's own copy in the link's place and the shared file stays as it was,
// so another user linked to it sees no addition.
TEST_F(English, AnAdditionToASharedGlosaMakesAnOwnCopy) {
    TempDir shared;
    const std::string entry = euc("猫 [ねこ] /cat/\n");
    const std::string target = shared.file("glosa");
    write_file(target, "a [a] /a/\n");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    std::remove((kanji + "/glosa").c_str());
    ASSERT_EQ(symlink(target.c_str(), (kanji + "/glosa").c_str()), 0);
    ASSERT_EQ(append_glosa_line(entry.c_str()), 1);
    EXPECT_EQ(glosa(), "a [a] /a/\n" + entry);
    EXPECT_EQ(read_file(target), "a [a] /a/\n");
    struct stat st;
    ASSERT_EQ(lstat((kanji + "/glosa").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
