// The shared file writer and the guarded open, checked against the file
// system itself: inodes, links, modes, and what is left in the directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "atomicfile.h"
#include "testfiles.h"

namespace {

// The names in dir, without "." and "..".
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> v;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return v;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") v.push_back(n);
    }
    closedir(d);
    return v;
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(AtomicFile, WritesNewAndReplacesOld) {
    TempDir dir;
    std::string reason;
    std::string p = dir.file("a.txt");
    ASSERT_TRUE(atomic_write_file(p, "first\n", &reason)) << reason;
    EXPECT_EQ(read_file(p), "first\n");
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);
    ASSERT_TRUE(atomic_write_file(p, "second\n", &reason)) << reason;
    EXPECT_EQ(read_file(p), "second\n");
    EXPECT_EQ(stat_of(p).st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"a.txt"});
}

// A failed write or an abort leaves the old file and no temporary file.
TEST(AtomicFile, FailureLeavesOldFile) {
    TempDir dir;
    std::string p = dir.file("a.txt");
    write_file(p, "old\n");
    AtomicFile f;
    std::string reason;
    ASSERT_TRUE(atomic_open(f, p, &reason)) << reason;
    std::fputs("new\n", f.fp);
    f.err = ENOSPC;
    EXPECT_FALSE(atomic_commit(f, &reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(read_file(p), "old\n");

    ASSERT_TRUE(atomic_open(f, p, &reason)) << reason;
    std::fputs("new\n", f.fp);
    atomic_abort(f);
    EXPECT_EQ(read_file(p), "old\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"a.txt"});
}

TEST(AtomicFile, RefusesWhatCannotBeWritten) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("sub"), "Is a directory"},
        {dir.file("none/a.txt"), "No such file or directory"},
        {"/dev/null", "not a regular file"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(atomic_write_file(c.path, "x", &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// A FIFO or a device is refused at once (a blocking open of a FIFO without
// a writer would never return); a regular file reads as usual.
TEST(OpenRegular, OnlyRegularFiles) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    write_file(dir.file("text"), "text\n");
    struct Case {
        std::string path;
        const char* reason;  // nullptr: opens
    };
    const Case cases[] = {
        {dir.file("fifo"), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir.path, "not a regular file"},
        {dir.file("none"), "No such file or directory"},
        {dir.file("text"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        FILE* fp = open_regular(c.path, "rb", &reason);
        if (c.reason == nullptr) {
            ASSERT_NE(fp, nullptr) << reason;
            char buf[8] = {};
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, fp), 5u);
            EXPECT_EQ(std::string(buf), "text\n");
            std::fclose(fp);
        } else {
            EXPECT_EQ(fp, nullptr);
            if (fp != nullptr) std::fclose(fp);
            EXPECT_EQ(reason, c.reason);
        }
    }
}

}  // namespace
