// Dictionary line readers, the first-byte index and the start-up opening of
// the dictionary files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictfile.h"
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "lookup.h"
#include "notice.h"
#include "revtab.h"

namespace {

std::vector<std::string> cands(const CandidateRecord& r) {
    std::vector<std::string> v;
    for (int i = 0; i < r.count; ++i) v.push_back(r.cand[i]);
    return v;
}

std::vector<std::string> meanings(const GlosaRecord& r) {
    std::vector<std::string> v;
    for (int i = 0; i < r.count; ++i) v.push_back(r.meaning[i]);
    return v;
}

TEST(DictReader, CandidateLines) {
    std::string k30 = euc("あいうえおかきくけこさしすせそ");  // 30 bytes
    struct Case {
        std::string line, key;
        std::vector<std::string> cands;
    } cases[] = {
        {euc("かんじ /漢字/感じ/幹事/\n"), euc("かんじ"), {euc("漢字"), euc("感じ"), euc("幹事")}},
        {euc("おくr /送/\r\n"), euc("おくr"), {euc("送")}},                 // CR LF
        {euc("かな /仮名/かな"), euc("かな"), {euc("仮名"), euc("かな")}},  // no closing "/"
        {euc("かな\n"), "", {}},                                            // no blank
        {euc("かな 仮名\n"), "", {}},                                       // no "/"
        {"", "", {}},
        // A key cut at 29 bytes keeps whole characters: 28 bytes.
        {k30 + " /x/\n", k30.substr(0, 28), {"x"}},
        // A candidate of 30 bytes is cut to 28 on a character boundary, one
        // of 31 ASCII bytes at 29.
        {"k /" + k30 + "/" + std::string(31, 'a') + "/\n",
         "k",
         {k30.substr(0, 28), std::string(29, 'a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CandidateRecord r;
        std::memset(&r, 0x55, sizeof r);
        parse_candidate_line(c.line.data(), static_cast<int>(c.line.size()), &r);
        EXPECT_EQ(std::string(r.key), c.key);
        EXPECT_EQ(cands(r), c.cands);
        for (int i = 0; i < r.count; ++i)
            EXPECT_EQ(r.len[i], static_cast<int>(std::strlen(r.cand[i])));
    }
}

TEST(DictReader, ExtraCandidatesDropped) {
    std::string line = "k /";
    for (int i = 0; i < 150; ++i) line += "c/";
    line += "\n";
    CandidateRecord r;
    parse_candidate_line(line.data(), static_cast<int>(line.size()), &r);
    EXPECT_EQ(r.count, kMaxCands);
}

TEST(DictReader, GlosaLines) {
    std::string h41 = std::string(41, 'h');
    struct Case {
        std::string line, head, reading;
        std::vector<std::string> meanings;
    } cases[] = {
        {euc("漢字 [かんじ] /Chinese character/kanji/\n"),
         euc("漢字"),
         euc("かんじ"),
         {"Chinese character", "kanji"}},
        {"dog /  hound/  big dog/\r\n", "dog", "", {"hound", "big dog"}},  // blanks skipped, CR LF
        {"dog /hound/last", "dog", "", {"hound", "last"}},         // last meaning without "/"
        {euc("漢字 [かんじ]\n"), euc("漢字"), euc("かんじ"), {}},  // reading, no meanings
        {euc("漢字 [かんじ"), euc("漢字"), euc("かんじ"), {}},     // reading to the end of text
        {euc("漢字 [かんじ] 何か\n"), "", "", {}},                 // text but no "/"
        {"nothing\n", "", "", {}},                                 // no blank
        {h41 + " [" + h41 + "] /" + std::string(120, 'm') + "/\n",
         std::string(39, 'h'),
         std::string(39, 'h'),
         {std::string(99, 'm')}},
        {euc("字 [じ] /\n"), euc("字"), euc("じ"), {}},  // token line with an empty list
        {"w //\n", "w", "", {""}},                       // an empty meaning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GlosaRecord r;
        std::memset(&r, 0x55, sizeof r);
        parse_glosa_line(c.line.data(), static_cast<int>(c.line.size()), &r);
        EXPECT_EQ(std::string(r.head), c.head);
        EXPECT_EQ(std::string(r.reading), c.reading);
        EXPECT_EQ(meanings(r), c.meanings);
    }
}

TEST(DictReader, LinesFromFile) {
    // A glosa line without a reading after one with a reading; an over-long
    // line is one record and the next line is read whole; the meanings
    // beyond 40 are dropped.
    std::string many = "m /";
    for (int i = 0; i < 45; ++i) many += "x/";
    std::string text = euc("漢字 [かんじ] /kanji/\n") + "dog /dog/\n" + "long /" +
                       std::string(600, 'z') + "/\n" + "next /n/\n" + many + "\n";
    FILE* fp = fmemopen(text.data(), text.size(), "rb");
    ASSERT_NE(fp, nullptr);
    GlosaRecord r;
    ASSERT_EQ(read_glosa_line(fp, &r), 1);
    EXPECT_EQ(std::string(r.reading), euc("かんじ"));
    ASSERT_EQ(read_glosa_line(fp, &r), 1);
    EXPECT_EQ(std::string(r.head), "dog");
    EXPECT_EQ(std::string(r.reading), "");
    ASSERT_EQ(read_glosa_line(fp, &r), 1);
    EXPECT_EQ(std::string(r.head), "long");
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(std::strlen(r.meaning[0]), 99u);
    ASSERT_EQ(read_glosa_line(fp, &r), 1);
    EXPECT_EQ(std::string(r.head), "next");
    ASSERT_EQ(read_glosa_line(fp, &r), 1);
    EXPECT_EQ(r.count, kMaxMeanings);
    EXPECT_EQ(read_glosa_line(fp, &r), 0);
    std::fclose(fp);
}

// The main dictionary of the look-up tests: か-readings share index byte 0xAB.
const char* kMain =
    "!! /x/\n"
    "あい /愛/\n"
    "かえる /帰る/\n"
    "かんじ /漢字/感じ/\n"
    "かi /会/\n"
    "がっこう /学校/\n"
    "おく /奥/\n"
    "おくr /送/\n";

class DictFileTest : public EditorTest {
  protected:
    void open_with(const DictFiles& f) {
        write_dict_files(kanji, f);
        ASSERT_EQ(open_dictionaries_checked(), 1);
    }
};

TEST_F(DictFileTest, MainLookupBySection) {
    DictFiles f;
    f.main = kMain;
    open_with(f);
    struct Case {
        const char* reading;
        int found;
        const char* first;
    } cases[] = {
        {"かんじ", 1, "漢字"}, {"かえる", 1, "帰る"}, {"がっこう", 1, "学校"},
        {"おくr", 1, "送"},    {"おく", 1, "奥"},     {"おくs", 0, ""},
        {"かきくけ", 0, ""},   {"ん", 0, ""},  // slot 0: not in the file
        {"!!", 0, ""},                         // the line at offset 0 is never reached
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(main_dict_lookup(euc(c.reading).c_str()), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(scratch.cand_rec.cand[0]), euc(c.first));
        }
    }
}

TEST_F(DictFileTest, SectionEndsAtTheNextIndexByte) {
    // かi (ASCII after か) belongs to the か section, so a reading after it
    // with the same index byte is still reached; a line of another byte in the
    // middle of the section ends the scan.
    DictFiles f;
    f.main = "!! /x/\nかa /a/\nかい /貝/\nきい /黄/\nかん /缶/\n";
    open_with(f);
    EXPECT_EQ(main_dict_lookup(euc("かい").c_str()), 1);
    EXPECT_EQ(main_dict_lookup(euc("かん").c_str()), 0);
    EXPECT_EQ(index_byte("\xA4\xAB", MAIN_RULE), 0xAB);
    EXPECT_EQ(index_byte("\xA4\xAB", TOKEN_RULE), 0xA4);
    EXPECT_EQ(index_byte("\xFF", TOKEN_RULE), 255);
}

TEST_F(DictFileTest, ShortIndexLeavesSlotsZero) {
    DictFiles f;
    f.main = kMain;
    write_dict_files(kanji, f);
    std::string idx = read_file(kanji + "/wnndict.ind");
    // Cut within slot 0xAB: that slot and all after it stay 0.
    put_file(kanji + "/wnndict.ind", idx.substr(0, 4 * 0xAB + 2));
    ASSERT_EQ(open_dictionaries_checked(), 1);
    EXPECT_EQ(dict.main_slots[0xAB], 0u);
    EXPECT_NE(dict.main_slots[0xA2], 0u);
    EXPECT_EQ(main_dict_lookup(euc("かんじ").c_str()), 0);
    EXPECT_EQ(main_dict_lookup(euc("あい").c_str()), 1);
}

TEST_F(DictFileTest, StartupFailures) {
    DictFiles f;
    write_dict_files(kanji, f);
    // The first line is the old message; the second names the host path.
    const std::string tried = "kobri: tried " + kanji + "/";
    const std::string gone = ": No such file or directory\n";
    struct Case {
        const char* remove;
        std::string message;
    } cases[] = {
        {"wnndict.ind",
         "wnnlook: couldn't open \\kanji\\wnndict.ind \n" + tried + "wnndict.ind" + gone},
        {"wnndict", "wnnlook: couldn't open \\kanji\\wnndict \n" + tried + "wnndict" + gone},
        {"revtab", "Error: can't open revtab file \\kanji\\revtab\n" + tried + "revtab" + gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        write_dict_files(kanji, f);
        unlink((kanji + "/" + c.remove).c_str());
        testing::internal::CaptureStdout();
        int status = -1;
        try {
            open_dictionaries();
        } catch (const Left& l) {
            status = l.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(status, 1);
    }
    // A missing token index is not fatal.
    write_dict_files(kanji, f);
    unlink((kanji + "/wsktok.ind").c_str());
    set_have_token_index(1);
    ASSERT_EQ(open_dictionaries_checked(), 1);
    EXPECT_EQ(settings.have_token_index, 0);
    f.token = "漢字 [かんじ] /kanji/\n";
    write_dict_files(kanji, f);
    ASSERT_EQ(open_dictionaries_checked(), 1);
    EXPECT_EQ(settings.have_token_index, 1);
    EXPECT_EQ(dict.token_slots[0xB4], 0u);  // its only line is at offset 0
}

TEST_F(DictFileTest, ReverseTableRecords) {
    DictFiles f;
    f.main = kMain;
    open_with(f);
    int n = revtab_record_of(0xB4, 0xC1);  // 漢: alone only inside 漢字, so no slot
    ASSERT_TRUE(read_revrecord(n));
    EXPECT_EQ(revtab.rev_record[0], 0u);
    n = revtab_record_of(static_cast<unsigned char>(euc("愛")[0]),
                         static_cast<unsigned char>(euc("愛")[1]));
    ASSERT_TRUE(read_revrecord(n));
    EXPECT_EQ(revtab.rev_record[0], euc("!! /x/\n").size());
    // A table shorter than the record ends the look-up with a message; the
    // editor stays.
    put_file(kanji + "/revtab", std::string(100, '\0'));
    ASSERT_TRUE(open_revtab());
    start();
    keys("<Shot:" + dir.file("msg.png") + ">k");
    EXPECT_EQ(getrecord(10), 0);
    notice_after_key();  // the main loop shows the message after the command
    getkey();
    Shot s;
    ASSERT_TRUE(s.load(dir.file("msg.png")));
    EXPECT_TRUE(
        s.text_at(0, layout.prompt_y, "Can't read " + kanji + "/revtab: the table is cut short"));
}

}  // namespace
