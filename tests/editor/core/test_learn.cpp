// The learned choices through the suite's atomic writer on real files:
// choose, reorder, reload, the limit and damaged files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomicfile.h"
#include "learn.h"
#include "testfiles.h"

namespace {

const std::string kKanji = "\xA4\xAB\xA4\xF3\xA4\xB8";  // かんじ
const std::vector<std::string> kCands = {"\xB4\xC1\xBB\xFA", "\xB4\xB6\xBB\xFA",
                                         "\xB4\xA9\xBB\xFA", "\xB4\xEE\xBB\xFA",
                                         "\xB4\xD3\xBB\xFA", "\xB4\xB2\xBB\xFA"};

struct LearnTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("learned");
    void TearDown() override { learn_reset(); }
    bool start(std::string* message = nullptr) {
        std::string m;
        bool ok = learn_start(path, read_file(path), atomic_write_file, &m);
        if (message != nullptr) *message = m;
        return ok;
    }
};

TEST_F(LearnTest, ChoiceComesFirstAfterARestart) {
    ASSERT_TRUE(start());  // no file yet
    std::vector<std::string> c = kCands;
    learn_reorder(kKanji, c);
    EXPECT_EQ(c, kCands);
    std::string msg;
    ASSERT_TRUE(learn_choose(kKanji, kCands[4], &msg)) << msg;
    EXPECT_EQ(read_file(path), kKanji + "\t" + kCands[4] + "\n");
    // The editor ends (even without warning) and starts again.
    learn_reset();
    ASSERT_TRUE(start());
    learn_reorder(kKanji, c);
    std::vector<std::string> want = {kCands[4], kCands[0], kCands[1],
                                     kCands[2], kCands[3], kCands[5]};
    EXPECT_EQ(c, want);
    // A new choice for the same reading replaces the old one and moves to the end.
    ASSERT_TRUE(learn_choose("a", "A", &msg));
    ASSERT_TRUE(learn_choose(kKanji, kCands[2], &msg));
    EXPECT_EQ(read_file(path), "a\tA\n" + kKanji + "\t" + kCands[2] + "\n");
    EXPECT_EQ(learn_lookup(kKanji), kCands[2]);
    EXPECT_EQ(learn_count(), 2u);
    // A learned candidate the dictionary no longer has changes nothing.
    c = {"x", "y"};
    learn_reorder(kKanji, c);
    EXPECT_EQ(c, (std::vector<std::string>{"x", "y"}));
}

TEST_F(LearnTest, OldestReadingGoesAtTheLimit) {
    // A file of one reading more than the limit keeps the newest.
    std::string bytes;
    for (size_t i = 0; i <= kLearnMax; ++i) bytes += "r" + std::to_string(i) + "\tc\n";
    write_file(path, bytes);
    ASSERT_TRUE(start());
    EXPECT_EQ(learn_count(), kLearnMax);
    EXPECT_TRUE(learn_lookup("r0").empty());
    // Choosing r1 again makes r2 the oldest, and a new reading drops it.
    std::string msg;
    ASSERT_TRUE(learn_choose("r1", "again", &msg)) << msg;
    ASSERT_TRUE(learn_choose("new", "c", &msg)) << msg;
    EXPECT_TRUE(learn_lookup("r2").empty());
    learn_reset();
    ASSERT_TRUE(start());
    EXPECT_EQ(learn_count(), kLearnMax);
    EXPECT_EQ(learn_lookup("r1"), "again");
    EXPECT_EQ(learn_lookup("r3"), "c");
    EXPECT_EQ(learn_lookup("new"), "c");
    EXPECT_TRUE(learn_lookup("r2").empty());
    std::string saved = read_file(path);
    EXPECT_EQ(saved.substr(0, 5), "r3\tc\n");
    EXPECT_EQ(saved.substr(saved.size() - 15), "r1\tagain\nnew\tc\n");
}

TEST_F(LearnTest, DamagedFileIsIgnoredAndKept) {
    const struct {
        std::string bytes, fault;
    } cases[] = {
        {"a\tA\nb\tB", "line 2 has no line end"},
        {"a\tA\nno tab\n", "line 2 has no TAB"},
        {"\tA\n", "line 1 has an empty field"},
        {"a\t\n", "line 1 has an empty field"},
        {"a\tA\rB\n", "line 1 has a control byte"},
        {std::string("\x7F"
                     "ELF\0\1\t\n",
                     8),
         "line 1 has a control byte"},
        {"a\t" + std::string(kLearnFieldMax + 1, 'x') + "\n", "line 1 has a field over 255 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        write_file(path, c.bytes);
        std::string msg;
        EXPECT_FALSE(start(&msg));
        EXPECT_NE(msg.find(path), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
        EXPECT_EQ(learn_count(), 0u);
        EXPECT_EQ(read_file(path), c.bytes);  // reading changed nothing
        ASSERT_TRUE(learn_choose("k", "K", &msg)) << msg;
        EXPECT_EQ(read_file(path + ".bad"), c.bytes);
        EXPECT_EQ(read_file(path), "k\tK\n");
    }
}

TEST_F(LearnTest, FailuresAreReported) {
    ASSERT_TRUE(start());
    std::string msg;
    EXPECT_FALSE(learn_choose("", "x", &msg));
    EXPECT_FALSE(learn_choose("a\tb", "x", &msg));
    EXPECT_FALSE(learn_choose("a", "x\ny", &msg));
    EXPECT_EQ(learn_count(), 0u);
    // A file where the path needs a directory: the choice holds for the session.
    write_file(dir.file("plain"), "");
    std::string bad = dir.file("plain") + "/learned";
    ASSERT_TRUE(learn_start(bad, "", atomic_write_file, &msg));
    EXPECT_FALSE(learn_choose("a", "A", &msg));
    EXPECT_NE(msg.find(bad), std::string::npos) << msg;
    EXPECT_NE(msg.find("Not a directory"), std::string::npos) << msg;
    EXPECT_EQ(learn_lookup("a"), "A");
}

}  // namespace
