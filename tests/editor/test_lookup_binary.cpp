// The kobri program run headless with key scripts on a private drive of
// small fixture dictionaries: look-ups typed in insert mode reach the saved
// file, and F8 appends its line to the glosa file.

#include <string>

#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "fixtures/kobri_program.h"

namespace {

class LookupProgram : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        DictFiles f;
        f.main = "!! /x/\nかんじ /漢字/感じ/\nさ /";
        for (int i = 0; i < 17; ++i) f.main += std::string(1, char('a' + i)) + "/";
        f.main += "\nじ /字/\n";
        f.glosa = "犬 [いぬ] /dog/\n";
        write_dict_files(kanji, f);
    }
    // Runs kobri on text.txt (with this content) and the keys; returns its status.
    int run(const std::string& content, const std::string& script) {
        write_file(dir.file("text.txt"), content);
        write_file(dir.file("keys"), script);
        return run_kobri(dir.path, dir.path, "text.txt");
    }
    std::string text() { return read_file(dir.file("text.txt")); }
};

TEST_F(LookupProgram, InsertModeLookups) {
    struct Case {
        const char* name;
        const char* script;
        std::string want;
    } cases[] = {
        {"paging", "isa<F2><Down><Right><Enter><Esc><Alt-z>", "q\n"},
        {"chooser", "ikanji<F2><Right><Right><Enter><Esc><Alt-z>", euc("感じ") + "\n"},
        {"skeleton", "ikanji<Alt-d><Right><Enter>chinese character/<Enter><Esc><Alt-z>",
         euc("漢字 [かんじ] /") + "chinese character/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("", c.script), 0);
        EXPECT_EQ(text(), c.want);
    }
    // Not found, then q: the editor ends at once without saving.
    EXPECT_EQ(run("old\n", "inai<F2>q"), 0);
    EXPECT_EQ(text(), "old\n");
}

TEST_F(LookupProgram, F8AppendsToGlosa) {
    // 字 marked, missing from the glosa file: y, Enter on its reading じ, one
    // English word, Esc; F9 leaves (nothing modified).
    EXPECT_EQ(run(euc("字") + "\n", "<Alt-m><F8>y<Enter>letter<Enter><Esc><F9>"), 0);
    EXPECT_EQ(read_file(kanji + "/glosa"), euc("犬 [いぬ] /dog/\n字 [じ] /letter/\n"));
}

}  // namespace
