// What the prompt line says about the text's file: at the start (a new
// file, a read-only one, with and without "announce on") and at a save the
// editor refuses (a view-only text, a directory under the text's name).
#include <sys/stat.h>

#include "editor_fixture.h"
#include "hostpath.h"
#include "notice.h"

namespace {

class FileMessages : public EditorTest {
  protected:
    // The prompt line as text: each 8 x 8 cell read back as the character it
    // shows ('?' for anything else), trailing blanks cut.
    static std::string prompt_line() {
        std::string s;
        for (int x = 0; x + 8 <= kScreenWidth; x += 8) {
            char shown = '?';
            for (int c = ' '; c <= '~'; ++c)
                if (cell_is_char(x, layout.prompt_y, static_cast<char>(c))) {
                    shown = static_cast<char>(c);
                    break;
                }
            s += shown;
        }
        return s.erase(s.find_last_not_of(' ') + 1);
    }
};

TEST_F(FileMessages, TheFileIsNamedWithWhatIsWrong) {
    using Setup = void (*)(const std::string& dir);
    struct Case {
        const char* situation;
        const char* rc;  // kobri.rc
        Setup setup;
        bool save;             // ALT-w after the start, else the start's message
        std::string expected;  // the prompt line ("" for a blank one), HOST for the file's path
    } cases[] = {
        {"a view-only text is saved", "",
         [](const std::string& d) {
             write_file(d + "/doc.txt", "\xE5\xAF\xBF\xE5\x8F\xB8\nfine\nsushi \xF0\x9F\x8D\xA3\n");
         },
         true, "Not written: the text is view-only because line 3 holds U+1F363"},
        {"a view-only text with a NUL byte is saved", "",
         [](const std::string& d) { write_file(d + "/doc.txt", std::string("fine\na\0b\n", 8)); },
         true, "Not written: the text is view-only because line 2 holds a NUL byte"},
        {"a view-only text with a JIS X 0212 run is saved", "",
         [](const std::string& d) {
             write_file(d + "/doc.txt", "fine\na\x1b$(D\x30\x21\x1b(Bz\n");
         },
         true, "Not written: the text is view-only because line 2 holds ESC $ ( D"},
        {"a directory under the text's name is saved over", "",
         [](const std::string& d) { mkdir((d + "/doc.txt").c_str(), 0755); }, true,
         "Not written: HOST is a directory - F10 writes elsewhere"},
        {"a new file, announced", "announce on\n", [](const std::string&) {}, false,
         "New file HOST"},
        {"a new file, not announced", "", [](const std::string&) {}, false, ""},
        {"a read-only file, announced", "announce on\n",
         [](const std::string& d) {
             write_file(d + "/doc.txt", "text\n");
             chmod((d + "/doc.txt").c_str(), 0444);
         },
         false, "HOST is read-only: saves go to another name with F10"},
        {"a read-only file, not announced", "",
         [](const std::string& d) {
             write_file(d + "/doc.txt", "text\n");
             chmod((d + "/doc.txt").c_str(), 0444);
         },
         false, ""},
        {"a writable file, announced", "announce on\n",
         [](const std::string& d) { write_file(d + "/doc.txt", "text\n"); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        chmod(dir.file("doc.txt").c_str(), 0644);
        std::remove(dir.file("doc.txt").c_str());
        rmdir(dir.file("doc.txt").c_str());
        write_file(kanji + "/kobri.rc", c.rc);
        c.setup(dir.path);
        reset_all();
        set_exit_hook(throw_on_exit);
        start({"doc.txt"});
        if (c.save) {
            ASSERT_EQ(insert_line(0, "new"), EditStatus::Done);
            EXPECT_EQ(write_text(0), 0);
            notice_after_key();
        }
        std::string expected = c.expected;
        if (size_t at = expected.find("HOST"); at != std::string::npos)
            expected.replace(at, 4, host_path("doc.txt"));
        EXPECT_EQ(prompt_line(), expected);
        closegraph();
    }
    chmod(dir.file("doc.txt").c_str(), 0644);
}

// F10 under another name refuses a view-only text in the same words (at
// the start of the line: the message fills it).
TEST_F(FileMessages, AnotherNameIsRefusedForAViewOnlyText) {
    write_file(dir.file("doc.txt"), "fine\nsushi \xF0\x9F\x8D\xA3\n");
    start({"doc.txt"});
    const std::string shot = dir.file("m.png");
    keys("other.txt<Enter><Shot:" + shot + ">!");
    EXPECT_EQ(write_text(1), 0);
    Shot s;
    ASSERT_TRUE(s.load(shot));
    EXPECT_TRUE(s.text_at(0, layout.prompt_y,
                          "Not written: the text is view-only because line 2 holds U+1F363"));
    EXPECT_NE(access(dir.file("other.txt").c_str(), F_OK), 0);
}

}  // namespace
