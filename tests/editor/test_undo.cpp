// Undo and redo: random editing of real texts undone to the text as read
// and redone to the edited text, the modified flag against the text last
// written, the cursor on the change, and a history that runs out of memory.
#include <random>

#include "editor_fixture.h"
#include "undo.h"

namespace {

class UndoTest : public EditorTest {
  protected:
    // The text as the file would hold it.
    static std::string snapshot() {
        std::string s;
        for (int32_t n = 0; n < store_lines(); ++n) {
            s.append(line_view(n));
            s += "\n";
        }
        return s;
    }

    void start_on(const std::string& bytes) {
        write_file(dir.file("doc.txt"), bytes);
        start({"doc.txt"});
    }

    // Types one insert-mode line (romaji, ending in Enter or F5), then Esc.
    void type_line(const std::string& script) {
        keys(script);
        main_loop_step();
        keys("<Esc>");
        main_loop_step();
    }

    void undo_all() {
        while (undo_count() > 0) press("u#");
    }
    void redo_all() {
        while (redo_count() > 0) press("<Ctrl-r>#");
    }
};

// The first lines of a real file, at most max_bytes of them.
std::string head_of(const std::string& path, size_t max_bytes) {
    std::string all = read_file(path);
    size_t cut = all.rfind('\n', max_bytes);
    return cut == std::string::npos ? all : all.substr(0, cut + 1);
}

TEST_F(UndoTest, RandomEditsUndoToTheTextReadAndRedoToTheEditedText) {
    std::vector<std::string> texts = {
        read_file(std::string(SOURCE_DIR) + "/data/sample/sample.txt"),
        head_of(std::string(DRIVE_DIR) + "/kanji/wnndict", 6000),
        head_of(std::string(DRIVE_DIR) + "/kanji/skkjis", 6000),
        // Lines far longer than a screen row, each one line of the text.
        std::string(1500, 'w') + "\n" + std::string(450, 'v') + "\n" + std::string(300, 'u') +
            "\n\xA4\xA2\xA4\xA4\n",
    };
    ASSERT_FALSE(texts[0].empty());
    const char* moves[] = {"<Down>", "<Down>", "<Up>", "<Right>", "<Right>", "<Left>", "e", "b"};
    const char* edits[] = {"x", "d", "D", "j", "p", "y", "s"};
    const char* typed[] = {"kitte<Enter>", "yukkuri<F5>", "~ab c<Enter>", "matcha<Enter>"};
    for (size_t t = 0; t < texts.size(); ++t) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            reset_all();
            set_exit_hook(throw_on_exit);
            start_on(texts[t]);
            const std::string original = snapshot();
            std::mt19937 rng(seed * 7919 + static_cast<unsigned>(t));
            std::string trail;
            for (int k = 0; k < 60; ++k) {
                unsigned r = rng() % 10;
                if (r < 4) {
                    const char* m = moves[rng() % std::size(moves)];
                    trail += m;
                    press(std::string(m) + "##");
                } else if (r < 8) {
                    const char* e = edits[rng() % std::size(edits)];
                    trail += e;
                    press(std::string(e) + "##");
                } else {
                    const char* cmd = rng() % 2 ? "o" : "i";
                    const char* line = typed[rng() % std::size(typed)];
                    trail += std::string(cmd) + line;
                    press(std::string(cmd) + "#");
                    type_line(line);
                }
            }
            const std::string edited = snapshot();
            undo_all();
            ASSERT_EQ(snapshot(), original) << "text " << t << " seed " << seed << ": " << trail;
            EXPECT_EQ(text_modified(), 0) << trail;
            redo_all();
            ASSERT_EQ(snapshot(), edited) << "text " << t << " seed " << seed << ": " << trail;
            EXPECT_EQ(text_modified(), undo_count() > 0 ? 1 : 0) << trail;
            closegraph();
        }
    }
}

// What a step is, where the cursor goes, and when the text counts as modified.
TEST_F(UndoTest, StepsCursorAndModified) {
    struct Case {
        const char* name;
        std::string text;
        std::string before;  // cursor-mode keys run first
        std::string typed;   // then, when set, one typed line after "o"
        std::string after;   // more keys
        std::vector<std::string> want;
        int line, col, modified;
    } cases[] = {
        {"x undone", "abc\nde\n", "<Right>x#", "", "u#", {"abc", "de"}, 0, 1, 0},
        {"two steps, one undone", "abc\nde\n", "x<Down>x#", "", "u#", {"bc", "de"}, 1, 0, 1},
        {"redo puts the cursor on the change",
         "abc\nde\n",
         "<Down>d#",
         "",
         "u<Up><Ctrl-r>#",
         {"abc"},
         0,
         0,
         1},
        {"o and its line are one step", "abc\n", "o#", "kitte<Enter>", "u#", {"abc"}, 0, 0, 0},
        {"a change after undo drops the redo",
         "abc\n",
         "xxuu<Right><Right>x#",
         "",
         "<Ctrl-r><Ctrl-r>#",
         {"ab"},
         0,
         1,
         1},
        {"written, then changed and undone", "abc\n", "x<Alt-w>x#", "", "u#", {"bc"}, 0, 0, 0},
        {"undone past the write", "abc\n", "x<Alt-w>#", "", "u#", {"abc"}, 0, 0, 1},
        {"back to the write by redo", "abc\n", "x<Alt-w>uu#", "", "<Ctrl-r>#", {"bc"}, 0, 0, 0},
        {"nothing to undo", "abc\n", "#", "", "uu<Ctrl-r>#", {"abc"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        start_on(c.text);
        press(c.before);
        if (!c.typed.empty()) type_line(c.typed);
        press(c.after);
        EXPECT_EQ(lines(), c.want) << c.name;
        EXPECT_EQ(pos.cur_line, c.line) << c.name;
        EXPECT_EQ(pos.cursor_col, c.col) << c.name;
        EXPECT_EQ(text_modified(), c.modified) << c.name;
        closegraph();
    }
}

// A history that cannot grow drops its oldest steps, never the text.
TEST_F(UndoTest, NoMemoryDropsTheOldestHistoryNotTheText) {
    start_on("abcdef\n");
    press("xx#");
    ASSERT_EQ(undo_count(), 2u);
    undo_fail_after(0);
    press("x#");
    EXPECT_EQ(lines(), std::vector<std::string>{"def"});
    EXPECT_EQ(undo_count(), 0u);
    EXPECT_TRUE(text_at(0, layout.prompt_y, "No memory for the undo history")) << "message shown";
    undo_fail_after(-1);
    press("xu#");
    EXPECT_EQ(lines(), std::vector<std::string>{"def"});
}

}  // namespace
