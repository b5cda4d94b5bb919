// Planted names in shared directories: with the kernel's link rules on
// (fs.protected_symlinks, fs.protected_regular, set and restored here),
// another user's symbolic link or regular file under a name that a program
// of the suite writes in a sticky, world-writable directory must stop that
// program as it stops the user's own shell: the file the link names stays
// as it was, and the other user's file neither changes nor receives the
// user's text.  Every program that writes a path is run, as an ordinary user
// and as root: the editor's saves, F10, a new file, the clipboard file, the
// learned file, the index tools, kanji-setup, and the writer's own update
// and in-place paths.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"

namespace {

constexpr uid_t kVictim = 54340;    // the user whose programs run
constexpr uid_t kAttacker = 54341;  // the user who plants names

// A kernel setting under /proc/sys, set for the test and put back after it.
struct Sysctl {
    std::string path;
    std::string old;
    bool ok = false;
    Sysctl(const std::string& p, const std::string& value) : path(p) {
        std::ifstream in(path);
        if (!std::getline(in, old)) return;
        std::ofstream out(path);
        out << value << "\n";
        out.close();
        std::ifstream check(path);
        std::string now;
        ok = out.good() && std::getline(check, now) && now == value;
    }
    ~Sysctl() {
        if (old.empty()) return;
        std::ofstream out(path);
        out << old << "\n";
    }
};

// Keeps other runs of this test on the machine (from other build trees)
// from changing the settings while this one holds them: an exclusive lock
// on the kernel's own file of the setting.
struct SettingsLock {
    int fd;
    explicit SettingsLock(const char* path) : fd(open(path, O_RDONLY | O_CLOEXEC)) {
        if (fd >= 0) flock(fd, LOCK_EX);
    }
    ~SettingsLock() {
        if (fd >= 0) close(fd);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
};

// A shell command run as user uid (root: as it stands).
std::string as(uid_t uid, const std::string& cmd) {
    if (uid == 0) return cmd;
    std::string id = std::to_string(uid);
    std::string quoted;
    for (char c : cmd) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups sh -c '" + quoted + "'";
}

struct Row {
    const char* what;
    const char* dir;      // the shared directory, below the test's directory
    const char* planted;  // the name planted there
    const char* command;  // what the user runs there (sh, with $KOBRI and the like set)
};

// Every program that writes a path, each onto a planted name.
const Row kRows[] = {
    {"kobri ALT-w", "drive/kanji", "doc.txt", "BGI_KEYS=../../keys.w $KOBRI doc.txt"},
    {"kobri F10", "drive/kanji", "doc.txt", "BGI_KEYS=../../keys.f10 $KOBRI fresh.txt"},
    {"kobri ALT-z on a new file", "drive/kanji", "new.txt", "BGI_KEYS=../../keys.z $KOBRI new.txt"},
    {"kobri ALT-y clipboard file", "drive/kanji", "clip",
     "BGI_CLIPBOARD=clip BGI_KEYS=../../keys.y $KOBRI fresh.txt"},
    {"kobri learned", "drive/kanji", "learned", "BGI_KEYS=../../keys.learn $KOBRI fresh.txt"},
    {"tabgen", "shared", "revtab", "$TABGEN dict"},
    {"tabgen debug list", "shared", "revdbg", "$TABGEN dict"},
    {"lemdex", "shared", "lemdex", "$LEMDEX dict"},
    {"pardex", "shared", "pardex", "$PARDEX dict"},
    {"kanji-setup", "setup/kanji", "revtab",
     "$KANJI_SETUP --root .. --bin $BIN --data ../../data >/dev/null"},
};

class LinkRules : public ::testing::Test {
  protected:
    TempDir dir;
    // Lays out the test's directory for one row: the user's home with the
    // file a link points at, the shared sticky directories, the editor's
    // drive, a small dictionary and the data kanji-setup installs.
    void lay_out() {
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
        const std::string sh =
            "mkdir -m 0755 home att data data/data data/data/drive.d drive && "
            "mkdir -m 1777 shared drive/kanji setup setup/kanji && "
            "printf 'precious\\n' > home/precious && chown -R " +
            std::to_string(kVictim) + ":" + std::to_string(kVictim) + " home && chown " +
            std::to_string(kAttacker) + " att";
        RunResult r = run_shell(dir.path, sh, true);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string kanji = dir.file("drive/kanji");
        write_fixture_fonts(kanji);
        DictFiles f;
        f.main = "!! /x/\nかんじ /漢字/感じ/\n";
        write_dict_files(kanji, f);
        write_fixture_dictionaries(kanji);
        write_file(kanji + "/kobri.rc", "learn on\n");
        write_file(dir.file("shared/dict"), euc("!! /x/\nかんじ /漢字/感じ/\n"));
        write_file(dir.file("data/data/drive.d/one.sh"),
                   "printf 'table\\n' > \"$3/kanji/revtab\"\n");
        write_file(dir.file("keys.w"), "iSECRET<Esc><Alt-w>");
        write_file(dir.file("keys.f10"), "iSECRET<Esc><F10>doc.txt<Enter>");
        write_file(dir.file("keys.z"), "iSECRET<Esc><Alt-z>");
        write_file(dir.file("keys.y"), "iSECRET<Esc><Alt-y>");
        write_file(dir.file("keys.learn"), "ikanji<F2><Right><Enter><Esc>");
    }
    RunResult run_as(uid_t uid, const Row& row) {
        const std::string env = std::string("export DOSROOT='") + dir.path +
                                "/drive' BGI_DISPLAY=headless KOBRI='" BIN_DIR
                                "/kobri' TABGEN='" BIN_DIR "/tabgen' LEMDEX='" BIN_DIR
                                "/lemdex' PARDEX='" BIN_DIR "/pardex' KANJI_SETUP='" KANJI_SETUP
                                "' BIN='" BIN_DIR "' TMPDIR='" +
                                dir.path + "/" + row.dir + "'; ";
        return run_shell(dir.file(row.dir), as(uid, env + row.command), true);
    }
};

TEST_F(LinkRules, PlantedNamesStopEveryWriter) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set the link rules and take other ids";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    SettingsLock lock("/proc/sys/fs/protected_symlinks");
    Sysctl links("/proc/sys/fs/protected_symlinks", "1");
    Sysctl regular("/proc/sys/fs/protected_regular", "1");
    if (!links.ok || !regular.ok) GTEST_SKIP() << "cannot set fs.protected_symlinks/regular here";
    enum Plant { kLink, kDanglingLink, kRegular };
    for (uid_t user : {kVictim, uid_t(0)}) {
        for (Plant plant : {kLink, kDanglingLink, kRegular}) {
            for (const Row& row : kRows) {
                const char* how = plant == kLink           ? "link to the user's file"
                                  : plant == kDanglingLink ? "link to a new file of the user"
                                                           : "another user's file";
                SCOPED_TRACE(std::string(row.what) + ", " + how + (user == 0 ? ", as root" : ""));
                TempDir fresh;
                std::swap(dir.path, fresh.path);  // a fresh layout, removed after the row
                lay_out();
                const std::string name = std::string(row.dir) + "/" + row.planted;
                std::string planting =
                    plant == kLink ? "rm -f " + name + " && ln -s ../../home/precious " + name
                    : plant == kDanglingLink
                        ? "rm -f " + name + " && ln -s ../../home/created " + name
                        : "rm -f " + name +
                              " && printf 'attacker\\n' > att/keep && chmod 0666 "
                              "att/keep && ln att/keep " +
                              name;
                if (std::string(row.dir) == "setup/kanji")
                    planting = "mkdir -p setup/kanji && " + planting;
                RunResult p = run_shell(dir.path, as(kAttacker, planting), true);
                ASSERT_EQ(p.status, 0) << p.out;
                // The oracle: the user's own shell is refused the same name.
                RunResult shell = run_shell(
                    dir.file(row.dir), as(user, std::string("printf x >> ") + row.planted), true);
                EXPECT_NE(shell.status, 0) << "the kernel let the shell write: " << shell.out;
                RunResult r = run_as(user, row);
                EXPECT_EQ(read_file(dir.file("home/precious")), "precious\n") << r.out;
                EXPECT_NE(access(dir.file("home/created").c_str(), F_OK), 0) << r.out;
                if (plant == kRegular) {
                    EXPECT_EQ(read_file(dir.file("att/keep")), "attacker\n") << r.out;
                }
                EXPECT_EQ(run_shell(dir.path, "find . -name '.k*' -o -name '.kanji-setup.*'").out,
                          "");
                std::swap(dir.path, fresh.path);
            }
        }
    }
}

// The same programs with nothing planted: each writes its file (so the rows
// above fail for the planted name, not for a broken command).
TEST_F(LinkRules, TheCommandsWriteWhereNothingIsPlanted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user's ids";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        TempDir fresh;
        std::swap(dir.path, fresh.path);
        lay_out();
        RunResult r = run_as(kVictim, row);
        struct stat st;
        EXPECT_EQ(stat(dir.file(std::string(row.dir) + "/" + row.planted).c_str(), &st), 0)
            << r.out;
        EXPECT_EQ(st.st_uid, kVictim);
        std::swap(dir.path, fresh.path);
    }
}

}  // namespace
