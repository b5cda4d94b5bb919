// Saves the editor refuses, and how it says so: a read-only file (for every
// user, root too, with the F10 remedy), and an in-place save whose
// temporary directory ($TMPDIR) is missing (the message names the
// directory, not the file).  The file stays as it was, the text unsaved.
#include <sys/stat.h>
#include <unistd.h>

#include "editor_fixture.h"
#include "hostpath.h"
#include "notice.h"

namespace {

class SaveRefusals : public EditorTest {
  protected:
    // ALT-w's write with a shot of the message; the write_text result and
    // the prompt line's text checked against want.
    int save_showing(const std::string& want) {
        const std::string shot = dir.file("m.png");
        int r = write_text(0);
        // The message is drawn once the command is done and stays until the
        // next key, which is then an ordinary key.
        notice_after_key();
        keys("<Shot:" + shot + ">!");
        EXPECT_EQ(getkey_full(), '!');
        Shot s;
        EXPECT_TRUE(s.load(shot));
        EXPECT_TRUE(s.text_at(0, layout.prompt_y, want.substr(0, 80))) << want;
        return r;
    }
};

TEST_F(SaveRefusals, AReadOnlyFileIsRefusedForEveryUser) {
    struct Case {
        mode_t mode;
        bool refused;
        bool root_only;  // a user other than root cannot read it at the start
    } cases[] = {
        {0444, true, false}, {0400, true, false}, {0644, false, false}, {0200, false, true}};
    const std::string path = dir.file("doc.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        if (c.root_only && geteuid() != 0) continue;
        chmod(path.c_str(), 0644);
        write_file(path, "old\n");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        reset_all();
        set_exit_hook(throw_on_exit);
        start({"doc.txt"});
        ASSERT_EQ(insert_line(0, "new"), EditStatus::Done);
        ASSERT_EQ(text_modified(), 1);
        if (c.refused) {
            EXPECT_EQ(save_showing("Can't open " + host_path("doc.txt") +
                                   ": Permission denied (read-only) - F10 writes elsewhere"),
                      0);
            EXPECT_EQ(text_modified(), 1);
            chmod(path.c_str(), 0644);
            EXPECT_EQ(read_file(path), "old\n");
            // The remedy works: F10 under another name.
            keys("other.txt<Enter>!");
            EXPECT_EQ(write_text(1), 1);
            EXPECT_EQ(getkey_full(), '!');
            EXPECT_EQ(read_file(dir.file("other.txt")), "new\nold\n");
        } else {
            keys("!");
            EXPECT_EQ(write_text(0), 1);
            EXPECT_EQ(getkey_full(), '!');
            chmod(path.c_str(), 0644);
            EXPECT_EQ(read_file(path), "new\nold\n");
        }
        closegraph();
    }
}

TEST_F(SaveRefusals, AMissingTmpdirIsNamed) {
    // A file with a second hard link is rewritten in place, its new text
    // collected in $TMPDIR first.
    const std::string path = dir.file("doc.txt");
    write_file(path, "old\n");
    ASSERT_EQ(link(path.c_str(), dir.file("second").c_str()), 0);
    const std::string missing = dir.file("no-such-tmp");
    setenv("TMPDIR", missing.c_str(), 1);
    start({"doc.txt"});
    ASSERT_EQ(insert_line(0, "new"), EditStatus::Done);
    ASSERT_EQ(text_modified(), 1);
    int r = save_showing("Can't make a temporary file in " + missing +
                         " (TMPDIR): No such file or directory");
    unsetenv("TMPDIR");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(text_modified(), 1);
    EXPECT_EQ(read_file(path), "old\n");
    // With TMPDIR there, the same save goes through and keeps the link.
    setenv("TMPDIR", dir.path.c_str(), 1);
    keys("!");
    EXPECT_EQ(write_text(0), 1);
    EXPECT_EQ(getkey_full(), '!');
    unsetenv("TMPDIR");
    EXPECT_EQ(read_file(dir.file("second")), "new\nold\n");
}

}  // namespace
