// Kana-to-kanji look-up: the main dictionary and the personal dictionary by
// lookup key, the candidate chooser and its pages, okurigana, "Word not
// found", the compound guess and the search-prompt variant.
#include "fixtures/dict_session.h"

namespace {

// Seventeen candidates for さ, and the readings of the other tests.
std::string main_dict() {
    std::string seventeen = "さ /";
    for (int i = 0; i < 17; ++i) seventeen += std::string(1, char('a' + i)) + "/";
    return "!! /x/\n"
           "あい /愛/\n"
           "おく /奥/\n"
           "おくr /送/贈/\n"
           "かん /漢/缶/\n"
           "かんじ /漢字/感じ/幹事/\n"
           "じ /字/\n" +
           seventeen + "\n";
}

const char* kToken =
    "悪漢 [あっかん] /villain/\n"
    "漢字 [かんじ] /kanji/\n"
    "漢方 [かんぽう] /Chinese medicine/\n"
    "缶詰 [かんづめ] /tin/\n"
    "好漢 [こうかん] /fine fellow/\n";

const char* kMydict =
    "かんじ /幹事長/\n"
    "ぐりふ /グリフ/\n"
    "ぐりふ /字形/\n";

class Lookup : public DictSession {
  protected:
    void SetUp() override {
        DictSession::SetUp();
        DictFiles f;
        f.main = main_dict();
        f.token = kToken;
        f.mydict = kMydict;
        open(f);
        one_line();
    }
};

TEST_F(Lookup, ChooserPicks) {
    struct Case {
        const char* input;
        const char* script;
        std::string want;
    } cases[] = {
        {"ai", "!", euc("愛")},  // one candidate: no chooser
        {"kanji", "<Right><Right><Enter>!", euc("感じ")},
        {"kanji", "<Right> !", euc("漢字")},  // a blank also takes the selection
        {"kanji", "<Right><LF>!", euc("漢字")},
        {"kanji", "<Right><Right><Right><Right><Enter>!", euc("幹事")},  // stops at the last
        {"kanji", "<Right><Left><Enter>!", ""},                          // back on "?"
        {"kanji", "<Left><Enter>!", ""},
        {"kanji", "<Enter>!", ""},
        {"kanji", "zq!", ""},                  // other keys are ignored; q chooses none
        {"sa", "<Down><Right><Enter>!", "q"},  // candidate 17 alone on page 2
        {"sa", "<Down><Right><Right><Enter>!", "q"},
        {"sa", "<Down><Down><Up><Right><Enter>!", "a"},  // back to page 1, selection on "?"
        {"sa", "<Right><Down><Enter>!", ""},
        {"sa", "<Up><Right><Right><Right><Enter>!", "c"},
        {"okuR", "<Right><Right><Enter>!", euc("贈")},  // the key おくr
        {"oku", "!", euc("奥")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.script);
        one_line();
        set_caret_x(0);
        int r = lookup(c.input, kScanF2, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(r, c.want.empty() ? 0 : 1);
        EXPECT_EQ(pos.caret_x, static_cast<int>(c.want.size()));
        EXPECT_EQ(next_key(), '!');
    }
}

TEST_F(Lookup, ChooserScreen) {
    // Page 1 of さ: "?" at 144, candidates from 168 in steps of 24 (a
    // one-byte candidate advances the column by 2), candidate 17 not shown;
    // the caret band is cleared on leaving.
    ASSERT_EQ(main_dict_lookup(euc("さ").c_str()), 1);
    keys("<Right><Enter>");
    EXPECT_EQ(choose_candidate(), 1);
    EXPECT_TRUE(text_at_pixels(144, layout.prompt_y, "?"));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(text_at_pixels(168 + 24 * i, layout.prompt_y, std::string(1, char('a' + i))));
    EXPECT_FALSE(text_at_pixels(168 + 24 * 16, layout.prompt_y, "q"));
    EXPECT_EQ(lit(0, layout.prompt_y + 16, 640, layout.prompt_y + 36), 0);
}

TEST_F(Lookup, NotFound) {
    // "Word not found " waits for a key; q ends the editor without saving.
    EXPECT_EQ(lookup("zzz", kScanF2, "!"), 0);  // no conversion: the notice gives its key back
    EXPECT_EQ(next_key(), '!');
    EXPECT_EQ(lookup("OKUR", kScanF2, "!"), 0);
    EXPECT_EQ(next_key(), '!');

    EXPECT_EQ(lookup("nai", kScanF2, "x!"), 0);
    EXPECT_TRUE(text_at_pixels(0, layout.prompt_y, "Word not found "));
    EXPECT_EQ(next_key(), '!');
    int status = -1;
    try {
        lookup("nai", kScanF2, "q");
    } catch (const DictLeft& l) {
        status = l.status;
    }
    EXPECT_EQ(status, 0);
}

TEST_F(Lookup, PersonalDictionary) {
    struct Case {
        int mydict, scan;
        const char* input;
        const char* script;
        std::string want;
    } cases[] = {
        {0, kScanF2, "gurifu", "x!", ""},            // only in mydict, mydict off
        {1, kScanF2, "gurifu", "!", euc("グリフ")},  // first of two lines with that key
        {0, kScanAltO, "gurifu", "!", euc("グリフ")},
        {1, kScanF2, "kanji", "<Right><Enter>!", euc("漢字")},  // in both: the main dictionary wins
        {1, kScanAltO, "kanji", "!", euc("幹事長")},
        {1, kScanAltO, "ai", "x!", ""},  // main only: ALT-o does not find it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        set_use_mydict(c.mydict);
        one_line();
        screen().message("");
        lookup(c.input, c.scan, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(text_at_pixels(0, layout.prompt_y, "Word not found "), c.want.empty());
        EXPECT_EQ(next_key(), '!');
    }
}

TEST_F(Lookup, CompoundGuess) {
    struct Case {
        const char* script;
        std::string want;
    } cases[] = {
        // 漢 at position 1: only words that begin with it, in file order.
        {"<Right><Enter>1<Enter><Enter>!", euc("漢字")},
        {"<Right><Enter>1<Enter>x<Enter>!", euc("漢方")},
        {"<Right><Enter>1<Enter>xx!",
         ""},  // 缶詰 shares the first byte but not the kanji; 好漢 ends the section
        // 漢 at position 2: the whole file, in order.
        {"<Right><Enter>2<Enter><Enter>!", euc("悪漢")},
        {"<Right><Enter>2<Enter>x<Enter>!", euc("好漢")},
        {"<Right><Enter>2<Enter><Esc>!", ""},  // Esc ends the guess
        {"<Right><Enter>0<Enter>!", ""},
        {"<Right><Enter>10<Enter>!", ""},
        {"<Right><Enter>x<Enter>!", ""},
        {"<Right><Enter><Esc>!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        one_line();
        lookup("kan", kScanAltG, c.script);
        EXPECT_EQ(line0(), c.want);
        EXPECT_EQ(next_key(), '!');
    }
    // One candidate: inserted at once, no position asked.
    one_line();
    lookup("ji", kScanAltG, "!");
    EXPECT_EQ(line0(), euc("字"));
    EXPECT_EQ(next_key(), '!');
}

TEST_F(Lookup, ForSearch) {
    char out[128];
    set_lookup_key(kScanF2);
    keys("<Right><Right><Enter>!");
    EXPECT_EQ(lookup_for_search("kanji", out, sizeof out), 1);
    EXPECT_EQ(std::string(out), euc("感じ"));
    EXPECT_EQ(next_key(), '!');
    // Not found: the reading as EUC-JP with its okurigana letter, no message.
    keys("!");
    EXPECT_EQ(lookup_for_search("nanaX", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), euc("なな") + "x");
    EXPECT_EQ(next_key(), '!');
    // ALT-d and ALT-g act like F2.
    set_lookup_key(kScanAltG);
    keys("!");
    EXPECT_EQ(lookup_for_search("ai", out, sizeof out), 1);
    EXPECT_EQ(std::string(out), euc("愛"));
    EXPECT_EQ(next_key(), '!');
}

}  // namespace

namespace {

// Through the main loop: an insert-mode input ended by F2 is looked up and
// the pick inserted with the caret after it; an input of 30 characters is
// dropped without a look-up.
TEST_F(Lookup, InsertModeHandOff) {
    set_insert_mode(1);
    keys("kanji<F2><Right><Enter>!");
    main_loop_step();
    EXPECT_EQ(line0(), euc("漢字"));
    EXPECT_EQ(pos.caret_x, 4);
    EXPECT_EQ(prompt_in.lookup_pending, 0);
    EXPECT_EQ(next_key(), '!');
    keys(std::string(30, 'a') + "<F2>!");
    main_loop_step();
    EXPECT_EQ(line0(), euc("漢字"));
    EXPECT_EQ(next_key(), '!');
}

// A look-up key that ends the answer of a prompt doing no look-up is not
// carried over: the next insert-mode line is converted, not looked up.
TEST_F(Lookup, LookupKeyOfAnotherPromptIsForgotten) {
    struct Case {
        const char* name;
        int command;
        const char* answer;
    };
    const Case cases[] = {
        {"goto", 'g', "<F2>"},
        {"goto with digits", 'g', "1<Alt-g>"},
        {"read file", kExt + kScanAltR, "nofile<Alt-e>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linestore_reset();
        create_store();
        one_line();
        set_insert_mode(0);
        keys(std::string(c.answer) + "<Esc>");
        run_command_key(c.command);
        set_insert_mode(1);
        keys("ka<Enter>!");
        main_loop_step();
        EXPECT_EQ(line0(), euc("か"));
        EXPECT_EQ(next_key(), '!');
    }
}

}  // namespace
