// The history on the text core alone: random edit operations on a text with
// long lines, undone to the text as it was and redone to the edited text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "textstore.h"
#include "undo.h"

namespace {

std::string snapshot() {
    std::string s;
    for (int32_t n = 0; n < store_lines(); ++n) {
        s.append(line_view(n));
        s += "\n";
    }
    return s;
}

class UndoCore : public ::testing::Test {
  protected:
    void SetUp() override {
        store_reset();
        undo_reset();
        set_change_observer(undo_record);
    }
    void TearDown() override {
        set_change_observer(nullptr);
        store_reset();
        undo_reset();
    }
};

TEST_F(UndoCore, RandomOperationsOnLongLinesUndoAndRedoExactly) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        store_reset();
        undo_reset();
        std::mt19937 rng(seed);
        // The text as a file read gives it, some lines far longer than a screen.
        LineBatch batch;
        for (int i = 0; i < 12; ++i) {
            std::string t(rng() % 3 == 0 ? rng() % 70000 : rng() % 600, static_cast<char>('a' + i));
            ASSERT_TRUE(batch.add(t.data(), t.size()));
        }
        ASSERT_EQ(insert_batch(0, batch), EditStatus::Done);
        // A change before the first step is not in the history: the text is
        // modified until it is noted saved.
        EXPECT_FALSE(undo_at_saved());
        undo_note_saved();
        const std::string original = snapshot();
        for (int step = 0; step < 80; ++step) {
            int32_t lines = store_lines();
            int32_t l = lines > 0 ? static_cast<int32_t>(rng() % lines) : 0;
            int32_t p = lines > 0 ? static_cast<int32_t>(rng() % (line_len(l) + 1)) : 0;
            undo_step(l, p);
            switch (rng() % 8) {
                case 0:
                    insert_bytes(l, p, "\xA4\xC3x");
                    break;
                case 1:
                    delete_range(l, p, static_cast<int32_t>(rng() % 5));
                    break;
                case 2:
                    split_line(l, p);
                    break;
                case 3:
                    join_line(l);
                    break;
                case 4:
                    replace_line(l, std::string(rng() % 40, 'r'));
                    break;
                case 5:
                    insert_line(l, "new");
                    break;
                case 6:
                    remove_line(l);
                    break;
                case 7: {
                    // One step of several changes, and a read of lines.
                    LineBatch more;
                    more.add("read", 4);
                    more.add("end", 3);
                    insert_batch(l, more);
                    split_line(l, 2);
                    break;
                }
            }
        }
        const std::string edited = snapshot();
        int32_t line = 0, col = 0;
        while (undo_last(&line, &col)) {
        }
        ASSERT_EQ(snapshot(), original) << "seed " << seed;
        EXPECT_TRUE(undo_at_saved());
        while (redo_next(&line, &col)) {
        }
        ASSERT_EQ(snapshot(), edited) << "seed " << seed;
        EXPECT_TRUE(undo_take_message().empty());
    }
}

}  // namespace
