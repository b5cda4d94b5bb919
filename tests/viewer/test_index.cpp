// The index file: its build over a fixture dictionary, byte for byte, its
// reading and the questions for a missing or stale file; the listing order.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics.h"
#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

std::string fixture_glosa() {
    return euc(
        "猫 [ねこ] /(n) cat/Felis catus/\n"
        "子猫 [こねこ] /(n) kitten/\n"
        "キャット /(n) cat (as in a pet)/CAT scan/\n"
        "catch [キャッチ] /(n) catch; the act of catching/\n"
        "adj. Adjective /FROM fromage/of/Adj/\n");
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int b = 0; b < 4; ++b) s[b] = char((v >> (8 * b)) & 0xFF);
    return s;
}

class IndexFile : public vt::ViewerTest {
  protected:
    // Builds the index of text; its messages are returned.
    std::string build(const std::string& text) {
        EXPECT_TRUE(load_text(text));
        testing::internal::CaptureStdout();
        EXPECT_EQ(build_index(), kGoOn);
        return testing::internal::GetCapturedStdout();
    }
    // load_dictionary with the answer key; its result, stdout in *out.
    int dicload(const std::string& keys, std::string* out) {
        bgi_set_key_script(keys);
        testing::internal::CaptureStdout();
        int r = load_dictionary(ask_index_question);
        *out = testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(IndexFile, FixtureIndexByteForByte) {
    std::string text = fixture_glosa();
    std::string out = build(text);
    EXPECT_EQ(out, " Parsing.... Index entries: 19  \nSorting ......Sorted\n");
    // Each entry by the text it starts, in key order: kana (katakana read as
    // hiragana) and kanji first, then the Latin words without case, blanks
    // and punctuation after a word deciding between equal words.
    // A "|" marks where the entry starts inside its context.
    const char* order[] = {"キャッチ", "キャット",  "こねこ",   "[|ねこ",   "子猫",
                           "act",      "Adjective", "cat (as",  "CAT scan", "cat/",
                           "catch [",  "catch;",    "catching", "catus",    "Felis",
                           "fromage",  "kitten",    "pet",      "scan"};
    std::string expect = le32(uint32_t(text.size() + 1));
    for (const char* w : order) {
        std::string ctx = euc(w);
        size_t bar = ctx.find('|');
        size_t skip = bar == std::string::npos ? 0 : bar;
        if (bar != std::string::npos) ctx.erase(bar, 1);
        size_t at = text.find(ctx);
        ASSERT_NE(at, std::string::npos) << w;
        ASSERT_EQ(text.find(ctx, at + 1), std::string::npos) << "not unique: " << w;
        expect += le32(uint32_t(at + skip + 1));
    }
    EXPECT_EQ(vt::read_file("glosa.lex"), expect);
    EXPECT_EQ(words.slots.size(), 20u);
    // Nothing but the index file is left in the directory.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator("."))
        files += e.path().filename() != "glosa.lex";
    EXPECT_EQ(files, 0);
}

TEST_F(IndexFile, ListingOrderForKeys) {
    std::string text = fixture_glosa();
    build(text);
    auto line_of = [&](const char* start) { return uint32_t(text.find(euc(start)) + 1); };
    uint32_t neko = line_of("猫 ["), koneko = line_of("子猫"), kyatto = line_of("キャット"),
             kyatchi = line_of("catch ["), adj = line_of("adj.");
    struct Row {
        std::string key;
        std::vector<uint32_t> lines;
    } rows[] = {
        {"cat", {kyatto, neko, kyatchi}},  // each line once, in key order
        {"CAT", {kyatto, neko, kyatchi}},
        {"catc", {kyatchi}},
        {euc("きゃ"), {kyatchi, kyatto}},
        {euc("ネコ"), {neko}},
        {euc("こ"), {koneko}},
        {"", {kyatchi, kyatto, koneko, neko, adj}},  // the whole dictionary
        {"aaa", {}},                                 // before every entry
        {"zzz", {}},                                 // after every entry
        {"adjx", {}},
    };
    for (const Row& r : rows) {
        set_key(r.key.c_str());
        EXPECT_EQ(listing_lines(), r.lines) << r.key;
    }
}

TEST_F(IndexFile, ListingPutsTheWordFirst) {
    // In key order a longer kana word comes before the word itself, and a
    // gloss that follows the key with a lesser byte before one that is the
    // word's own meaning.
    std::string text =
        euc("カタログ /(n) catalog/\n"
            "野良猫 [のらねこ] /(n) stray cat (alley cat)/\n"
            "猫 [ねこ] /(n) (1) cat (Felis catus)/\n"
            "ねこぜ [ねこぜ] /(n) hunchback/\n");
    build(text);
    auto line_of = [&](const char* start) {
        return uint32_t(("\n" + text).find("\n" + euc(start)) + 1);
    };
    uint32_t catalog = line_of("カタログ"), stray = line_of("野良猫"), neko = line_of("猫 ["),
             nekoze = line_of("ねこぜ [");
    struct Row {
        std::string key;
        std::vector<uint32_t> lines;
    } rows[] = {
        // The key starting a gloss, the key inside one, the longer word.
        {"cat", {neko, stray, catalog}},
        {"Cat", {neko, stray, catalog}},
        // The reading before the longer word, in hiragana and katakana.
        {euc("ねこ"), {neko, nekoze}},
        {euc("ネコ"), {neko, nekoze}},
        {"catalog", {catalog}},
        {"", {catalog, nekoze, neko, stray}},  // no word is empty: key order
    };
    for (const Row& r : rows) {
        set_key(r.key.c_str());
        EXPECT_EQ(listing_lines(), r.lines) << r.key;
    }
}

TEST_F(IndexFile, ReadsOnlyIndexesThatFitTheText) {
    std::string text = "cat dog\n";  // L = 8, stamp 9
    struct Row {
        const char* what;
        std::string file;
        IndexState state;
        int entries;
    } rows[] = {
        {"two entries", le32(9) + le32(5) + le32(1), IndexState::valid, 2},
        {"trailing bytes ignored", le32(9) + le32(1) + "\x01\x02\x03", IndexState::valid, 1},
        {"no entries", le32(9), IndexState::valid, 0},
        {"last byte of the text", le32(9) + le32(8), IndexState::valid, 1},
        {"shorter than 4 bytes", "\x09\x00\x00", IndexState::stale, 0},
        {"empty", "", IndexState::stale, 0},
        {"other length", le32(10) + le32(1), IndexState::stale, 0},
        {"position beyond the text", le32(9) + le32(1) + le32(9), IndexState::stale, 0},
        {"far beyond the text", le32(9) + le32(0xFFFFFFF0u), IndexState::stale, 0},
        {"position 0", le32(9) + le32(0), IndexState::stale, 0},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(load_text(text));
        vt::write_file("glosa.lex", r.file);
        EXPECT_EQ(read_index("glosa.lex"), r.state) << r.what;
        EXPECT_EQ(words.count, r.entries) << r.what;
    }
    std::remove("glosa.lex");
    EXPECT_EQ(read_index("glosa.lex"), IndexState::missing);
}

TEST_F(IndexFile, MissingIndexAsksAndBuildsOnY) {
    vt::write_file("glosa", fixture_glosa());
    std::string out;
    ASSERT_EQ(dicload("Y", &out), kGoOn);
    std::string size = std::to_string(fixture_glosa().size() + 1);
    EXPECT_EQ(out,
              "\n Loading Dictionary and Kanji/Kana font files.  Please wait.....\n\n"
              " Dictionary size: " +
                  size +
                  " bytes.\n "
                  " There is no glosa.lex file. Create one? (y/n) \n"
                  " Parsing.... Index entries: 19  \nSorting ......Sorted\n");
    EXPECT_EQ(words.count, 19);
    std::string built = vt::read_file("glosa.lex");
    EXPECT_EQ(built.size(), 80u);

    // The next start uses the file as it stands: no question, no build.
    peldo_reset();
    load_stop_words();
    ASSERT_EQ(dicload("", &out), kGoOn);
    EXPECT_EQ(out.find("(y/n)"), std::string::npos);
    EXPECT_EQ(words.count, 19);
}

TEST_F(IndexFile, QuestionAnsweredNoEndsQuietly) {
    vt::write_file("glosa", fixture_glosa());
    std::string out;
    EXPECT_EQ(dicload("n", &out), 0);
    EXPECT_FALSE(vt::file_exists("glosa.lex"));
    EXPECT_NE(out.find(" There is no glosa.lex file. Create one? (y/n) \n"), std::string::npos);
}

TEST_F(IndexFile, StaleIndexIsRebuiltOnY) {
    struct Row {
        const char* what;
        std::string lex;
    } rows[] = {
        {"other length", le32(3) + le32(1)},
        {"three bytes", "abc"},
        {"position beyond the text", le32(uint32_t(fixture_glosa().size() + 1)) + le32(100000)},
    };
    for (const Row& r : rows) {
        peldo_reset();
        load_stop_words();
        vt::write_file("glosa", fixture_glosa());
        vt::write_file("glosa.lex", r.lex);
        std::string out;
        ASSERT_EQ(dicload("y", &out), kGoOn) << r.what;
        EXPECT_NE(out.find(" The glosa.lex file no longer matches glosa. Recreate? (y/n) \n"),
                  std::string::npos)
            << r.what;
        EXPECT_EQ(vt::read_file("glosa.lex").size(), 80u) << r.what;
    }
}

TEST_F(IndexFile, LoadDictionaryMakesTheSameBlockAsLoadText) {
    // Texts that end just before, at and after a page boundary too.
    const std::string texts[] = {fixture_glosa(),        "",
                                 "no final line feed",   std::string(3, '\0'),
                                 std::string(4095, 'a'), std::string(4096, 'b'),
                                 std::string(4097, 'c'), std::string(8192 - 99, 'd')};
    for (const std::string& text : texts) {
        peldo_reset();
        ASSERT_TRUE(load_text(text));
        std::vector<unsigned char> expect(dict.text.begin(), dict.text.end());
        uint32_t expect_len = dict.stamp;
        peldo_reset();
        vt::write_file("glosa", text);
        std::remove("glosa.lex");
        std::string out;
        EXPECT_EQ(dicload("n", &out), 0) << text;
        EXPECT_EQ(dict.stamp, expect_len) << text;
        EXPECT_EQ(std::vector<unsigned char>(dict.text.begin(), dict.text.end()), expect) << text;
    }
}

TEST_F(IndexFile, DataFilesThatAreNotFilesAreRefused) {
    // A FIFO would block a reader for ever; a device or a directory is no
    // dictionary either.  Each is refused with its path, and left as it is.
    struct Row {
        const char* name;
        const char* kind;  // fifo, dir
        const char* message;
        const char* reason;
    } rows[] = {
        {"glosa", "fifo", "\nCannot open GLOSA file\n", "not a regular file"},
        {"glosa", "dir", "\nCannot open GLOSA file\n", "not a regular file"},
        {"glosa.lex", "fifo", "", "not a regular file; move it away"},
        {"glosa.lex", "dir", "", "not a regular file; move it away"},
    };
    for (const Row& r : rows) {
        peldo_reset();
        load_stop_words();
        std::filesystem::remove_all("glosa");
        std::filesystem::remove_all("glosa.lex");
        vt::write_file("glosa", fixture_glosa());
        std::filesystem::remove(r.name);
        if (std::string(r.kind) == "fifo")
            ASSERT_EQ(mkfifo(r.name, 0600), 0);
        else
            std::filesystem::create_directory(r.name);
        std::string out;
        EXPECT_EQ(dicload("y", &out), 1) << r.name << " " << r.kind;
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_NE(out.find("peldo: " + dir + "/" + r.name + ": " + r.reason), std::string::npos)
            << out;
        EXPECT_EQ(std::filesystem::is_fifo(r.name), std::string(r.kind) == "fifo");
    }
    // A device under the index's name is not replaced by a build.
    std::filesystem::remove_all("glosa.lex");
    std::filesystem::create_symlink("/dev/null", "glosa.lex");
    std::string out;
    EXPECT_EQ(dicload("y", &out), 1);
    EXPECT_TRUE(std::filesystem::is_symlink("glosa.lex"));
}

TEST_F(IndexFile, MissingGlosaSaysWhereToPrepareIt) {
    setenv("DOSROOT", "/srv/drive", 1);
    std::string out;
    EXPECT_EQ(dicload("", &out), 1);
    unsetenv("DOSROOT");
    EXPECT_NE(out.find("\nCannot open GLOSA file\npeldo: " + dir +
                       "/glosa: No such file or directory\n"
                       "peldo reads its files from the current directory: run kanji-setup, then "
                       "start peldo in /srv/drive/kanji/viewer"),
              std::string::npos)
        << out;
}

// Distinct words of four letters, one a line, n of them.
std::string many_words(int n) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        int v = (k * 7919) % n;
        text += char('a' + v / 17576 % 26);
        text += char('a' + v / 676 % 26);
        text += char('a' + v / 26 % 26);
        text += char('a' + v % 26);
        text += '\n';
    }
    return text;
}

TEST_F(IndexFile, TableGrowsWithTheDictionary) {
    // Far more words than a table of 16000 slots would take.
    const int n = 40000;
    build(many_words(n) + "of an\n");
    ASSERT_EQ(words.count, n);
    EXPECT_EQ(vt::read_file("glosa.lex").size(), 4u * (n + 1));
    EXPECT_EQ(words.slots.size(), size_t(n) + 1);
    for (int k = 1; k < words.count; ++k)
        ASSERT_LE(compare_at(words.slots[k], words.slots[k + 1]), 0) << k;
    // The last word of the text is found like the first.
    set_key("aaaa");
    EXPECT_EQ(listing_lines().size(), 1u);
    std::string last = many_words(n).substr(5 * (n - 1), 4);
    set_key(last.c_str());
    EXPECT_EQ(listing_lines(), std::vector<uint32_t>{uint32_t(5 * (n - 1) + 1)});
    EXPECT_EQ(read_index("glosa.lex"), IndexState::valid);
    EXPECT_EQ(words.count, n);
}

TEST_F(IndexFile, DictionaryWithoutLongWordsHasAnEmptyValidIndex) {
    build("ab /x/\n");
    EXPECT_EQ(words.count, 0);
    EXPECT_EQ(vt::read_file("glosa.lex"), le32(8));
    EXPECT_EQ(read_index("glosa.lex"), IndexState::valid);
    set_key("");
    EXPECT_TRUE(listing_lines().empty());
}

}  // namespace

namespace {

std::string repeated(const std::string& piece, size_t bytes) {
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) s += piece;
    return s;
}

}  // namespace

TEST_F(IndexFile, LongRunsOfOneWordBuildAndListInTime) {
    // Shapes where a sort that is quadratic on equal keys, or a walk back
    // to the line's start for every word, would not end within the test's
    // time: a megabyte line of one word, many lines of one word, a line
    // where every word follows a ")".
    struct Row {
        const char* what;
        std::string text;
        int32_t entries;
        size_t lines;  // listed for "cat"
    } rows[] = {
        {"one long line", repeated("cat ", 1 << 20) + "\n", 1 << 18, 1},
        {"many lines", repeated("cat\n", 1 << 19), 1 << 17, 1 << 17},
        {"marks without a start", repeated("cat) ", 5 << 18) + "\n", 1 << 18, 1},
    };
    for (const Row& r : rows) {
        peldo_reset();
        load_stop_words();
        build(r.text);
        ASSERT_EQ(words.count, r.entries) << r.what;
        // In key order, equal keys in text order (the last words see the
        // text's end within their 20 bytes and sort apart).
        int equal = 0;
        for (int32_t k = 1; k < words.count; ++k) {
            uint32_t a = words.slots[size_t(k)], b = words.slots[size_t(k) + 1];
            int16_t c = compare_at(a, b);
            ASSERT_LE(c, 0) << r.what << k;
            if (c == 0) {
                ASSERT_LT(a, b) << r.what << k;
            }
            equal += c == 0;
        }
        EXPECT_GT(equal, r.entries - 10) << r.what;
        set_key("cat");
        for (bool learner : {false, true}) {
            set_learner(learner);
            EXPECT_EQ(listing_lines().size(), r.lines) << r.what << " learner " << learner;
        }
    }
}

TEST_F(IndexFile, LearnerOrderPutsCommonEntriesFirstInEachGroup) {
    // Lines of three groups for the key: the key starting a field, the key
    // elsewhere, words that begin with it; "(P)" marks the common lines.
    const std::string text =
        euc("唐猫 [からねこ] /(n) (arch) cat (imported)/\n"  // 1 heading
            "猫 [ねこ] /(n) cat (domestic)/(P)/\n"           // 2 heading, common
            "野良 [のら] /(n) stray cat/\n"                  // 3 word
            "三毛 [みけ] /(n) tortoiseshell cat/(P)/\n"      // 4 word, common
            "猫科 [ねこか] /(n) cats, the family/\n"         // 5 prefix
            "子猫 [こねこ] /(n) catkin/(P)/\n"               // 6 prefix, common
            "ネコ /(n) cat (written in katakana)/(P)/\n");   // 7 heading, common
    build(text);
    std::vector<uint32_t> starts;
    for (size_t p = 0; p < text.size(); p = text.find('\n', p) + 1)
        starts.push_back(uint32_t(p + 1));
    struct Row {
        bool learner;
        const char* key;
        std::vector<int> lines;  // line numbers from 1 in listing order
    } rows[] = {
        // The Part's order: each group in index order.
        {false, "cat", {2, 1, 7, 3, 4, 6, 5}},
        {true, "cat", {2, 7, 1, 4, 3, 6, 5}},
        // Hiragana typed: the hiragana reading before the katakana headword,
        // both common.
        {true, "\xA4\xCD\xA4\xB3", {2, 7, 5}},
    };
    for (const Row& r : rows) {
        set_learner(r.learner);
        set_key(r.key);
        std::vector<uint32_t> want;
        for (int n : r.lines) want.push_back(starts[size_t(n - 1)]);
        EXPECT_EQ(listing_lines(), want) << r.key << " learner " << r.learner;
    }
}
