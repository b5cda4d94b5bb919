// The learned choices through the suite's atomic writer on real files:
// choose, reorder, reload, the limit and damaged files.
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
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

// The suite's atomic writer as the store's file operations, as the editor
// gives them.
LearnFiles atomic_files() {
    LearnFiles files;
    files.update = atomic_update_file;
    files.create = [](const std::string& p, std::string_view bytes, bool* exists,
                      std::string* reason) {
        bool ok = atomic_write_new(p, bytes, reason);
        *exists = !ok && *reason == std::strerror(EEXIST);
        return ok;
    };
    return files;
}

struct LearnTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("learned");
    void TearDown() override { learn_reset(); }
    bool start(std::string* message = nullptr) {
        std::string m;
        bool ok = learn_start(path, read_file(path), atomic_files(), &m);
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

// Each damaged file is set aside under a name of its own (learned.bad,
// learned.bad.1, ...) named in the message, and none replaces another.
TEST_F(LearnTest, EveryDamagedFileIsKept) {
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
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string kept = path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        ++n;
        write_file(path, c.bytes);
        std::string msg;
        EXPECT_FALSE(start(&msg));
        EXPECT_NE(msg.find(path), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
        EXPECT_NE(msg.find("set aside as " + kept), std::string::npos) << msg;
        EXPECT_EQ(learn_count(), 0u);
        EXPECT_EQ(read_file(kept), c.bytes);
        // The choice replaces the damaged file, which is not set aside twice.
        ASSERT_TRUE(learn_choose("k", "K", &msg)) << msg;
        EXPECT_EQ(msg, "");
        EXPECT_EQ(read_file(path), "k\tK\n");
        EXPECT_EQ(access((path + ".bad." + std::to_string(n)).c_str(), F_OK), -1);
    }
    // Damaged by another program during the session: set aside at the next
    // choice, with the message; the session's choices are kept.
    write_file(path, "garbage");
    std::string msg;
    ASSERT_TRUE(learn_choose("m", "M", &msg)) << msg;
    const std::string kept = path + ".bad." + std::to_string(n);
    EXPECT_NE(msg.find("set aside as " + kept), std::string::npos) << msg;
    EXPECT_EQ(read_file(kept), "garbage");
    EXPECT_EQ(read_file(path), "k\tK\nm\tM\n");
    // A set-aside name that cannot be made: nothing is written over the
    // damaged file, and the choice holds for this session.
    TempDir other;
    const std::string locked = other.file("learned");
    write_file(locked, "garbage");
    ASSERT_EQ(mkdir((locked + ".bad").c_str(), 0755), 0);
    ASSERT_EQ(chmod(other.path.c_str(), 0555), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(learn_start(locked, "garbage", atomic_files(), &msg));
        EXPECT_NE(msg.find("can't set it aside"), std::string::npos) << msg;
        EXPECT_TRUE(learn_choose("q", "Q", &msg));
        EXPECT_EQ(read_file(locked), "garbage");
        EXPECT_EQ(learn_lookup("q"), "Q");
    }
    chmod(other.path.c_str(), 0755);
}

// Choices another editor wrote meanwhile stay: each choice reads the file
// again and adds to what it holds.
TEST_F(LearnTest, ChoicesAreMergedIntoTheFile) {
    ASSERT_TRUE(start());
    std::string msg;
    ASSERT_TRUE(learn_choose("a", "A", &msg)) << msg;
    write_file(path, "a\tA\nx\tX\n");  // another editor's choice
    ASSERT_TRUE(learn_choose("b", "B", &msg)) << msg;
    EXPECT_EQ(read_file(path), "a\tA\nx\tX\nb\tB\n");
    EXPECT_EQ(learn_lookup("x"), "X");
    // The other editor chose again for a: its choice and ours both stand,
    // in the order made.
    write_file(path, "x\tX\nb\tB\na\tA2\n");
    ASSERT_TRUE(learn_choose("c", "C", &msg)) << msg;
    EXPECT_EQ(read_file(path), "x\tX\nb\tB\na\tA2\nc\tC\n");
    EXPECT_EQ(learn_lookup("a"), "A2");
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
    ASSERT_TRUE(learn_start(bad, "", atomic_files(), &msg));
    EXPECT_FALSE(learn_choose("a", "A", &msg));
    EXPECT_NE(msg.find(bad), std::string::npos) << msg;
    EXPECT_NE(msg.find("Not a directory"), std::string::npos) << msg;
    EXPECT_EQ(learn_lookup("a"), "A");
}

}  // namespace
