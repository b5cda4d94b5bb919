// The print command (Alt+L): the text laid out by doraku -t, written to a
// file named at the prompt; a failed layout is named and writes nothing.
#include <sys/stat.h>

#include "editor_fixture.h"

namespace {

class PrintTest : public EditorTest {};

TEST_F(PrintTest, PagesGoToTheFileNamed) {
    write_file(dir.file("doc.txt"), "\xb4\xc1\xbb\xfa\xa4\xce\xca\xb8\xbd\xf1\nabc (x)\n");
    // The layout's dot font, in the drive's kanji directory.
    write_file(kanji + "/dot24", std::string(94 * 94 * 72, '\x55'));
    start({"doc.txt"});
    press("<Alt-l>pages.ps<Enter><Esc>#");
    const std::string ps = read_file(dir.file("pages.ps"));
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Creator: doraku -t\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 1\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Title: doc.txt\n"), std::string::npos);
    EXPECT_NE(ps.find("(\xb4\xc1\xbb\xfa\xa4\xce\xca\xb8\xbd\xf1)N"), std::string::npos);
    EXPECT_NE(ps.find("(abc \\(x\\))N"), std::string::npos);
    EXPECT_NE(ps.find("newcdotfont"), std::string::npos) << "the glyphs are built in";
    // Without the dot font the layout fails: the message names it and no
    // file is written.
    unlink((kanji + "/dot24").c_str());
    press("<Alt-l>none.ps<Enter><Shot:fail.png><Esc>#");
    Shot s;
    ASSERT_TRUE(s.load(dir.file("fail.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Can't lay out the pages: font dot24 not found"));
    struct stat st;
    EXPECT_NE(stat(dir.file("none.ps").c_str(), &st), 0);
}

}  // namespace
