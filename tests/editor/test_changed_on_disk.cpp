// A save over a file that another program changed since the editor read
// or wrote it asks first: an outside writer (in place, with the same size
// and time but other bytes, removing the file, making a new file) and a
// second editor (the kobri program) act in the pause the test makes between
// the load and the save.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

#include "editor_fixture.h"

namespace {

class ChangedOnDisk : public EditorTest {
  public:
    // The kobri program run in dir on name with a key script; its status.
    int second_editor(const std::string& name, const std::string& script) {
        write_file(dir.file("keys2"), script);
        std::string cmd = "cd '" + dir.path + "' && DOSROOT='" + dir.path +
                          "' BGI_DISPLAY=headless BGI_KEYS=keys2 '" BIN_DIR "/kobri' '" + name +
                          "' >/dev/null 2>&1 </dev/null";
        int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // The save of the text with the key script answering; the write_text
    // result, or -1 when the editor wanted a key the script did not give.
    int save(const std::string& answer) {
        keys(answer + "!");
        int r = write_text(0);
        EXPECT_EQ(getkey_full(), '!') << "the keys given were not all taken";
        return r;
    }
};

TEST_F(ChangedOnDisk, ASaveOverAChangedFileAsks) {
    struct Case {
        const char* what;
        std::function<void(ChangedOnDisk&, const std::string& path)> change;
        const char* answer;             // the key given at the question ("" when none is asked)
        int result;                     // of write_text
        const char* file;               // the file afterwards
        std::vector<std::string> text;  // the editor's text afterwards
        bool modified;
    };
    const auto rewrite = [](const char* bytes) {
        return [bytes](ChangedOnDisk&, const std::string& path) { write_file(path, bytes); };
    };
    const std::vector<std::string> mine = {"mine", "old"};
    const Case cases[] = {
        {"nobody changed it", [](ChangedOnDisk&, const std::string&) {}, "", 1, "mine\nold\n", mine,
         false},
        {"rewritten, y writes", rewrite("theirs\n"), "y", 1, "mine\nold\n", mine, false},
        {"rewritten, n keeps it", rewrite("theirs\n"), "n", 0, "theirs\n", mine, true},
        {"rewritten, r reads it again", rewrite("theirs\n"), "r", 0, "theirs\n", {"theirs"}, false},
        {"same size and time, other bytes",
         [](ChangedOnDisk&, const std::string& path) {
             struct stat st;
             ASSERT_EQ(stat(path.c_str(), &st), 0);
             write_file(path, "OLD\n");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         "n", 0, "OLD\n", mine, true},
        {"removed", [](ChangedOnDisk&, const std::string& path) { unlink(path.c_str()); }, "y", 1,
         "mine\nold\n", mine, false},
        {"saved by a second editor, n keeps it",
         [](ChangedOnDisk& t, const std::string&) {
             EXPECT_EQ(t.second_editor("doc.txt", "x<Alt-w>"), 120);
         },
         "n", 0, "ld\n", mine, true},
        {"saved by a second editor, y writes",
         [](ChangedOnDisk& t, const std::string&) {
             EXPECT_EQ(t.second_editor("doc.txt", "x<Alt-w>"), 120);
         },
         "y", 1, "mine\nold\n", mine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("doc.txt");
        write_file(path, "old\n");
        reset_all();
        set_exit_hook(throw_on_exit);
        start({"doc.txt"});
        ASSERT_EQ(insert_line(0, "mine"), EditStatus::Done);
        ASSERT_EQ(text_modified(), 1);
        c.change(*this, path);  // the pause between the load and the save
        EXPECT_EQ(save(c.answer), c.result);
        EXPECT_EQ(read_file(path), c.file);
        EXPECT_EQ(lines(), c.text);
        EXPECT_EQ(text_modified() != 0, c.modified);
        if (c.result == 1) {
            // What was written is what the next save compares with.
            ASSERT_EQ(insert_line(store_lines(), "again"), EditStatus::Done);
            EXPECT_EQ(save(""), 1);
        }
        closegraph();
    }
}

TEST_F(ChangedOnDisk, TheQuestionNamesTheFileAndReloading) {
    write_file(dir.file("doc.txt"), "old\n");
    start({"doc.txt"});
    write_file(dir.file("doc.txt"), "theirs, longer\n");
    const std::string shot = dir.file("q.png");
    EXPECT_EQ(save("<Shot:" + shot + ">n"), 0);
    Shot s;
    ASSERT_TRUE(s.load(shot));
    EXPECT_TRUE(
        s.text_at(0, layout.prompt_y,
                  "doc.txt changed on disk since it was read. Write anyway? (y/n, r reloads)"));
    EXPECT_EQ(read_file(dir.file("doc.txt")), "theirs, longer\n");
}

TEST_F(ChangedOnDisk, ANewFileMadeMeanwhileAsks) {
    start({"new.txt"});
    ASSERT_EQ(insert_line(0, "mine"), EditStatus::Done);
    write_file(dir.file("new.txt"), "theirs\n");
    EXPECT_EQ(save("n"), 0);
    EXPECT_EQ(read_file(dir.file("new.txt")), "theirs\n");
    EXPECT_EQ(save("y"), 1);
    EXPECT_EQ(read_file(dir.file("new.txt")), "mine\n");
    // F10 under another name leaves the text's file as it was stamped.
    write_file(dir.file("new.txt"), "theirs again\n");
    keys("other.txt<Enter>!");
    EXPECT_EQ(write_text(1), 1);
    EXPECT_EQ(getkey_full(), '!');
    EXPECT_EQ(read_file(dir.file("other.txt")), "mine\n");
    EXPECT_EQ(save("n"), 0);
    EXPECT_EQ(read_file(dir.file("new.txt")), "theirs again\n");
}

}  // namespace
