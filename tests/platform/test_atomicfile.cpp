// The shared file writer and the guarded open, checked against the file
// system itself: inodes, links, modes, and what is left in the directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The temporary and backup names the writer makes, found anywhere below dir.
std::string leftovers(const std::string& dir) {
    return run_shell(dir, "find . -name '.k*' -print").out;
}

// A 255-byte name, the longest a directory entry holds.
const std::string kLongName = std::string(251, 'n') + ".txt";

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

// Files committed together: in place up to the first that fails, that one
// and the ones after it dropped with their old files kept, nothing left
// behind; one in a subdirectory gets its own directory synced.
TEST(AtomicFile, CommitAllStopsAtTheFirstFailure) {
    const struct {
        int fails;  // the file whose write failed, -1 for none
        size_t committed;
    } cases[] = {{-1, 3}, {0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fails);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
        const std::string paths[] = {dir.file("a"), dir.file("b"), dir.file("sub/c")};
        AtomicFile files[3];
        AtomicFile* all[3];
        std::string reason;
        for (int k = 0; k < 3; ++k) {
            write_file(paths[k], "old\n");
            ASSERT_TRUE(atomic_open(files[k], paths[k], &reason)) << reason;
            std::fputs("new\n", files[k].fp);
            if (k == c.fails) files[k].err = ENOSPC;
            all[k] = &files[k];
        }
        EXPECT_EQ(atomic_commit_all(all, 3, &reason), c.committed);
        if (c.fails >= 0) {
            EXPECT_EQ(reason, "No space left on device");
        }
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(read_file(paths[k]), k < c.committed ? "new\n" : "old\n") << paths[k];
        EXPECT_EQ(leftovers(dir.path), "");
    }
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
        {dir.file("loop"), "Too many levels of symbolic links"},
    };
    ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(atomic_write_file(c.path, "x", &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// What the file system says about a saved file is the same before and after
// the save, and every name of it reads the new text.
TEST(AtomicFile, SaveKeepsWhatTheFileIs) {
    struct Case {
        const char* what;
        std::string setup;               // shell commands in a fresh directory
        std::string save;                // the name saved
        const char* probe;               // shell commands whose output the save must not change
        std::vector<std::string> reads;  // names that read the new text afterwards
        bool root_only;
    };
    const Case cases[] = {
        {"hard link", "printf old > a && ln a b", "a", "stat -c '%i %h %a' a b", {"a", "b"}, false},
        {"mode", "printf old > a && chmod 0604 a", "a", "stat -c %a a", {"a"}, false},
        {"set-group-ID mode", "printf old > a && chmod 2754 a", "a", "stat -c %a a", {"a"}, true},
        {"owner and group",
         "printf old > a && chown 54321:54320 a && chmod 0640 a",
         "a",
         "stat -c '%u %g %a' a",
         {"a"},
         true},
        {"extended attribute",
         "printf old > a && setfattr -n user.note -v hello a",
         "a",
         "getfattr -d a",
         {"a"},
         false},
        {"ACL",
         "printf old > a && setfacl -m u:54321:rw,g:54320:r a",
         "a",
         "getfacl -n a",
         {"a"},
         false},
        {"link to a file", "printf old > t && ln -s t l", "l", "readlink l", {"l", "t"}, false},
        {"dangling relative link",
         "mkdir s && ln -s ../t s/l",
         "s/l",
         "readlink s/l",
         {"s/l", "t"},
         false},
        {"chain of links to nothing",
         "ln -s l1 l2 && ln -s t l1",
         "l2",
         "readlink l2 l1",
         {"l2", "t"},
         false},
        {"255-byte name, new", "true", kLongName, "true", {kLongName}, false},
        {"255-byte name, old", "printf old > " + kLongName, kLongName, "true", {kLongName}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root_only && geteuid() != 0) {
            std::printf("skipped (needs root): %s\n", c.what);
            continue;
        }
        TempDir dir;
        RunResult set = run_shell(dir.path, c.setup, true);
        if (set.status != 0 && set.out.find("not supported") != std::string::npos) {
            std::printf("skipped (the file system lacks it): %s\n", c.what);
            continue;
        }
        ASSERT_EQ(set.status, 0) << set.out;
        RunResult before = run_shell(dir.path, c.probe, true);
        std::string reason;
        ASSERT_TRUE(atomic_write_file(dir.file(c.save), "new text\n", &reason)) << reason;
        EXPECT_EQ(run_shell(dir.path, c.probe, true).out, before.out);
        for (const std::string& name : c.reads) EXPECT_EQ(read_file(dir.file(name)), "new text\n");
        EXPECT_EQ(leftovers(dir.path), "");
    }
}

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

struct SaveResult {
    bool ok;
    std::string reason;
};

// Saves text over path as another user, in a child process that takes that
// user's ids, with TMPDIR set to tmpdir.
SaveResult save_as(const User& who, const std::string& path, const std::string& text,
                   const std::string& tmpdir) {
    int fds[2];
    if (pipe(fds) != 0) return {false, "pipe failed"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("TMPDIR", tmpdir.c_str(), 1);
        if (setgroups(who.groups.size(), who.groups.data()) != 0 ||
            setresgid(who.gid, who.gid, who.gid) != 0 || setresuid(who.uid, who.uid, who.uid) != 0)
            _exit(2);
        std::string reason;
        bool ok = atomic_write_file(path, text, &reason);
        if (write(fds[1], reason.data(), reason.size()) < 0) _exit(3);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    SaveResult r{false, ""};
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.reason.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    if (WIFEXITED(st) && WEXITSTATUS(st) > 1) r.reason = "the child could not take the ids";
    return r;
}

// Another user saves: a file of a shared group keeps its owner and group
// even when a new file could not be given them, and a file in a directory
// the user cannot write is still saved.
TEST(AtomicFile, SaveByAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user's ids";
    const User saver{54322, 54322, {54322, 54320}};
    struct Case {
        const char* what;
        const char* setup;   // shell commands as root in a fresh directory, saver saves "d/a"
        const char* probe;   // shell commands whose output the save must not change
        const char* reason;  // nullptr: the save succeeds
    };
    const Case cases[] = {
        {"group-shared file of another user",
         "mkdir -m 0777 d && printf old > d/a && chown 54321:54320 d/a && chmod 0664 d/a",
         "stat -c '%u %g %a %h' d/a", nullptr},
        {"own file of a shared group",
         "mkdir -m 0777 d && printf old > d/a && chown 54322:54320 d/a && chmod 0660 d/a",
         "stat -c '%u %g %a %h' d/a", nullptr},
        {"writable file in a read-only directory",
         "mkdir -m 0755 d && printf old > d/a && chown 54322:54322 d/a",
         "stat -c '%i %u %g %a' d/a", nullptr},
        {"hard link of a shared file",
         "mkdir -m 0777 d && printf old > d/a && chown 54321:54320 d/a && chmod 0664 d/a && "
         "ln d/a d/b",
         "stat -c '%i %u %g %a %h' d/a d/b", nullptr},
        {"file the user may not write", "mkdir -m 0777 d && printf old > d/a && chmod 0644 d/a",
         "stat -c '%i %u %g %a' d/a", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        RunResult set = run_shell(dir.path, std::string(c.setup) + " && mkdir -m 0777 tmp", true);
        ASSERT_EQ(set.status, 0) << set.out;
        RunResult before = run_shell(dir.path, c.probe, true);
        SaveResult r = save_as(saver, dir.file("d/a"), "new text\n", dir.file("tmp"));
        EXPECT_EQ(r.ok, c.reason == nullptr) << r.reason;
        EXPECT_EQ(r.reason, c.reason == nullptr ? "" : c.reason);
        EXPECT_EQ(run_shell(dir.path, c.probe, true).out, before.out);
        EXPECT_EQ(read_file(dir.file("d/a")), c.reason == nullptr ? "new text\n" : "old");
        EXPECT_EQ(leftovers(dir.path), "");
    }
}

// On a full file system every way of saving fails with the system's reason
// and leaves the old file as it was: the rename (no room for the new file),
// the rewrite in place of a linked file with no room for the backup copy,
// and with room for the copy but not for the longer new text (the old text
// is put back from the copy).
TEST(AtomicFile, FullDiskLeavesOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    struct Case {
        const char* what;
        const char* setup;  // shell commands in the mounted file system, which then is filled
        const char* room;   // bytes left free after filling
        size_t new_bytes;
    };
    const Case cases[] = {
        {"rename", "head -c 8192 /dev/urandom > a", "0", 4096},
        {"in place, no room for the copy", "head -c 8192 /dev/urandom > a && ln a b", "4K", 4096},
        {"in place, no room for the new text", "head -c 8192 /dev/urandom > a && ln a b", "12K",
         32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string mnt = dir.file("mnt");
        ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0755), 0);
        if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        std::string fill = std::string(c.setup) +
                           " && { dd if=/dev/zero of=fill bs=4096 2>/dev/null; true; }"
                           " && truncate -s -" +
                           c.room + " fill";
        RunResult set = run_shell(mnt, fill, true);
        EXPECT_EQ(set.status, 0) << set.out;
        std::string old = read_file(mnt + "/a");
        const char* saved_tmpdir = std::getenv("TMPDIR");
        std::string keep = saved_tmpdir != nullptr ? saved_tmpdir : "";
        setenv("TMPDIR", dir.file("tmp").c_str(), 1);
        std::string reason;
        bool ok = atomic_write_file(mnt + "/a", std::string(c.new_bytes, 'x'), &reason);
        if (saved_tmpdir != nullptr)
            setenv("TMPDIR", keep.c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_FALSE(ok);
        EXPECT_EQ(reason, "No space left on device");
        EXPECT_EQ(read_file(mnt + "/a"), old);
        EXPECT_EQ(old.size(), 8192u);
        EXPECT_EQ(leftovers(dir.path), "");
        EXPECT_EQ(umount(mnt.c_str()), 0);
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

// A stamp tells every change another program can make: another file under
// the name, another size or time, and other bytes with the same size and
// time (the hash of a file changed within a coarse clock's tick).
TEST(FileStamps, EveryChangeIsSeen) {
    struct Case {
        const char* what;
        const char* change;  // shell commands on the file f
        bool time_put_back;  // its modification time is set back to the stamped one
        bool changed;
    };
    const Case cases[] = {
        {"nothing", "true", false, false},
        {"read only", "cat f >/dev/null", false, false},
        {"same size, other bytes, same time", "printf NEW > f", true, true},
        {"same bytes, same time", "printf old > f", true, false},
        {"appended", "printf x >> f", false, true},
        {"replaced by a rename", "printf old > g && mv g f", false, true},
        {"removed", "rm f", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("f"), "old");
        int fd = open(dir.file("f").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        FileStamp s = stamp_of(fd);  // just written: hashed
        close(fd);
        EXPECT_TRUE(s.exists);
        EXPECT_TRUE(s.hashed);
        ASSERT_EQ(run_shell(dir.path, c.change).status, 0);
        if (c.time_put_back) {
            const timespec times[2] = {s.mtime, s.mtime};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.file("f").c_str(), times, 0), 0);
        }
        fd = open(dir.file("f").c_str(), O_RDONLY);
        EXPECT_EQ(stamp_changed(s, fd), c.changed);
        if (fd >= 0) close(fd);
    }
    // No file then, one now; none then and none now.
    TempDir dir;
    write_file(dir.file("f"), "x");
    int fd = open(dir.file("f").c_str(), O_RDONLY);
    EXPECT_TRUE(stamp_changed(FileStamp{}, fd));
    close(fd);
    EXPECT_FALSE(stamp_changed(FileStamp{}, -1));
}

// A write that must make a new file never replaces one, also one made
// between its start and its commit; a locked update reads the file it then
// replaces, and updates of one directory take turns.
TEST(AtomicFile, NewFilesAndUpdates) {
    TempDir dir;
    std::string reason;
    ASSERT_TRUE(atomic_write_new(dir.file("n"), "one", &reason)) << reason;
    EXPECT_FALSE(atomic_write_new(dir.file("n"), "two", &reason));
    EXPECT_EQ(reason, std::strerror(EEXIST));
    EXPECT_EQ(read_file(dir.file("n")), "one");
    ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
    EXPECT_FALSE(atomic_write_new(dir.file("dangling"), "x", &reason));
    EXPECT_EQ(access(dir.file("nowhere").c_str(), F_OK), -1);
    // Made by another program while the new file was being written.
    AtomicFile f;
    f.must_be_new = true;
    ASSERT_TRUE(atomic_open(f, dir.file("m"), &reason)) << reason;
    std::fputs("mine", f.fp);
    write_file(dir.file("m"), "theirs");
    EXPECT_FALSE(atomic_commit(f, &reason));
    EXPECT_EQ(read_file(dir.file("m")), "theirs");
    // An old file replaced by another program between the open and the commit.
    write_file(dir.file("r"), "old");
    ASSERT_TRUE(atomic_open(f, dir.file("r"), &reason)) << reason;
    std::fputs("mine", f.fp);
    write_file(dir.file("r.new"), "theirs");
    ASSERT_EQ(rename(dir.file("r.new").c_str(), dir.file("r").c_str()), 0);
    EXPECT_FALSE(atomic_commit(f, &reason));
    EXPECT_EQ(read_file(dir.file("r")), "theirs");
    EXPECT_EQ(leftovers(dir.path), "");

    // Forty processes each add a line under the lock: none is lost.
    write_file(dir.file("u"), "");
    constexpr int kWriters = 40;
    std::vector<pid_t> kids;
    for (int i = 0; i < kWriters; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string why;
            bool ok = atomic_update_file(
                dir.file("u"),
                [i](std::string& bytes) {
                    bytes += std::to_string(i) + "\n";
                    return true;
                },
                &why);
            _exit(ok ? 0 : 1);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::string all = read_file(dir.file("u"));
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), kWriters) << all;
    // A change that declines leaves the file as it was.
    ASSERT_TRUE(atomic_update_file(
        dir.file("u"), [](std::string&) { return false; }, &reason));
    EXPECT_EQ(read_file(dir.file("u")), all);
    EXPECT_EQ(leftovers(dir.path), "");
}

// A file without any write bit is refused for every user, root too; a
// failure to make the temporary file of an in-place save names $TMPDIR.
TEST(AtomicFile, ReadOnlyFilesAndAMissingTmpdir) {
    TempDir dir;
    write_file(dir.file("ro"), "old");
    ASSERT_EQ(chmod(dir.file("ro").c_str(), 0444), 0);
    std::string reason;
    EXPECT_FALSE(atomic_write_file(dir.file("ro"), "new", &reason));
    EXPECT_EQ(reason, "Permission denied (read-only)");
    EXPECT_EQ(read_file(dir.file("ro")), "old");
    write_file(dir.file("a"), "old");
    ASSERT_EQ(link(dir.file("a").c_str(), dir.file("b").c_str()), 0);
    const std::string missing = dir.file("gone");
    setenv("TMPDIR", missing.c_str(), 1);
    AtomicFile f;
    EXPECT_FALSE(atomic_open(f, dir.file("a"), &reason));
    unsetenv("TMPDIR");
    EXPECT_TRUE(f.temp_dir_failed);
    EXPECT_EQ(reason, missing + " (TMPDIR): No such file or directory");
    EXPECT_EQ(read_file(dir.file("a")), "old");
}

}  // namespace

// An update through a link to a read-only shared file makes the caller's
// own copy in the link's place; a link to a file of the caller's own, or a
// plain file, is updated where it is.
TEST(AtomicFile, UpdateOwnCopiesASharedFileAtTheFirstChange) {
    TempDir shared, home;
    std::string reason;
    auto add = [](std::string& bytes) {
        bytes += "added\n";
        return true;
    };
    struct Case {
        const char* what;
        bool link;
        mode_t target_mode;
        bool own_copy;  // the name becomes a regular file; the target stays
    } cases[] = {
        {"link to read-only", true, 0444, true},
        {"link to writable", true, 0644, false},
        {"plain file", false, 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = shared.file(c.what), name = home.file(c.what);
        write_file(target, "shared\n");
        chmod(target.c_str(), c.target_mode);
        if (c.link)
            ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
        else
            write_file(name, "shared\n");
        ASSERT_TRUE(atomic_update_own(name, add, &reason)) << reason;
        EXPECT_EQ(read_file(name), "shared\nadded\n");
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link && !c.own_copy);
        if (c.own_copy) {
            // The copy is made as any new file of the caller's: the umask applies.
            const mode_t mask = umask(0);
            umask(mask);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
        }
        EXPECT_EQ(read_file(target), c.own_copy || !c.link ? "shared\n" : "shared\nadded\n");
        // A second change goes to the copy.
        ASSERT_TRUE(atomic_update_own(name, add, &reason)) << reason;
        EXPECT_EQ(read_file(name), "shared\nadded\nadded\n");
    }
    EXPECT_EQ(leftovers(home.path), "");
}
