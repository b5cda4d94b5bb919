// Inline input in the terminal front end: kobri -t in a tmux pane of the
// test's own, typed into with send-keys; the text is read back from the pane
// (capture-pane, with its attributes for the underline) and from the file.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "phrase.h"
#include "testfiles.h"
#include "tmux.h"

namespace {

std::string utf8(const std::string& euc_text) {
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    std::string out(euc_text.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(euc_text.data());
    size_t il = euc_text.size(), ol = out.size();
    char* o = out.data();
    iconv(cd, &in, &il, &o, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

class InlineTerminal : public EditorTest {};

TEST_F(InlineTerminal, TypeConvertResizeAndAccept) {
    if (!has_tmux()) GTEST_SKIP() << "no tmux";
    write_fixture_dictionaries(kanji);
    write_file(kanji + "/kobri.rc", "input inline\n");
    write_file(dir.file("doc.txt"), "ab\n");
    // What the converter makes of the readings: the second candidate of
    // かんじ, and the sentence with its first segment one kana shorter.
    PhraseConverter conv;
    std::string m;
    ASSERT_TRUE(conv.open(&m)) << m;
    std::vector<PhraseSegment> kanji_segs = conv.convert(euc("かんじ"));
    ASSERT_EQ(kanji_segs.size(), 1u);
    ASSERT_GE(kanji_segs[0].candidates.size(), 2u);
    const std::string second = kanji_segs[0].candidates[1];
    std::vector<PhraseSegment> sentence = conv.convert(euc("わたしのなまえはなかのです"));
    ASSERT_TRUE(conv.resize(sentence, 0, -1));
    std::string shorter;
    for (const PhraseSegment& s : sentence) shorter += s.text();

    Tmux t(dir.path, 100, 30, "HOME='" + dir.path + "' DOSROOT='" + dir.path + "'");
    ASSERT_TRUE(t.started());
    t.type_line(BIN_DIR "/kobri -t doc.txt");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
    auto row0_is = [&](const std::string& want) {
        return t.wait_for([&](const std::string& sc) { return pane_line(sc, 0) == want; });
    };

    // The kana at the caret, underlined, before anything goes in.
    t.keys("-l eikanji");
    ASSERT_TRUE(row0_is("abかんじ")) << t.screen();
    EXPECT_TRUE(attribute_before(t.run("capture-pane -e -p -t 0"), "かんじ", "4"))
        << t.run("capture-pane -e -p -t 0");
    // Space converts, Down takes the next candidate, Enter accepts.
    t.keys("Space Down");
    ASSERT_TRUE(row0_is("ab" + utf8(second))) << t.screen();
    t.keys("Enter");
    // A sentence: Shift-Left makes the first segment shorter.
    t.keys("-l watashinonamaehanakanodesu");
    t.keys("Space S-Left");
    ASSERT_TRUE(row0_is("ab" + utf8(second + shorter))) << t.screen();
    t.keys("Enter Escape M-z");
    // ALT-z writes and leaves: the shell's screen comes back.
    ASSERT_TRUE(t.wait_for([](const std::string& sc) {
        return sc.find("MODE") == std::string::npos;
    })) << t.screen();
    t.type_line("echo status=$?");
    ASSERT_TRUE(t.wait_text("status=0")) << t.screen();
    EXPECT_EQ(read_file(dir.file("doc.txt")), "ab" + second + shorter + "\n");
}

}  // namespace
