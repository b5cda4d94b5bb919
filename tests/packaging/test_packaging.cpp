// The installed suite: an install into a temporary DESTDIR, the installed
// kanji-setup preparing a temporary drive root (and keeping the user's files
// when run again), the installed editor typing, converting and saving on that
// drive, and the manual pages rendering without warnings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testfiles.h"
#include "testpng.h"

namespace {

const std::string kBuildDir = BUILD_DIR;
const std::string kSourceDir = SOURCE_DIR;
// The prefix the suite is installed under, inside DESTDIR.
const std::string kPrefix = "/usr";

// Runs a shell command, collecting its output and its error messages.
RunResult run(const std::string& cmd) { return run_shell(".", cmd, true); }

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// One installed tree per test process, removed at the end.
class Installed : public ::testing::Test {
  protected:
    static std::string tmp;   // the temporary directory of this process
    static std::string dest;  // DESTDIR
    static std::string bin;   // the installed bin directory
    static RunResult install;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/kanji-packaging-XXXXXX";
        tmp = mkdtemp(tmpl) ? tmpl : "";
        dest = tmp + "/dest";
        bin = dest + kPrefix + "/bin";
        // One component, so that the build's install_manifest.txt of a real
        // installation is not replaced by the list of this temporary one;
        // stripped, as the package is; and under a umask that lets the group
        // write, which shows files and directories that take their mode from
        // the umask instead of from the install rules.
        install =
            run("umask 002 && DESTDIR=" + quote(dest) + " cmake --install " + quote(kBuildDir) +
                " --prefix " + kPrefix + " --strip --component Unspecified");
    }
    static void TearDownTestSuite() {
        if (!tmp.empty()) run("rm -rf " + quote(tmp));
    }

    void SetUp() override {
        ASSERT_FALSE(tmp.empty()) << "cannot make a temporary directory";
        ASSERT_EQ(install.status, 0) << "cmake --install failed:\n" << install.out;
    }

    // A drive root of the current test's own.
    static std::string drive_root() {
        return tmp + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Runs the installed kanji-setup on a drive root (with more arguments
    // args), without the machine's shared data unless env names some
    // (KANJI_SHARED_ROOT).
    static RunResult setup(const std::string& root, const std::string& env = "",
                           const std::string& args = "") {
        return run("KANJI_SHARED_ROOT=" + quote(tmp + "/no-shared-data") + " " + env + " " +
                   quote(bin + "/kanji-setup") + " --root " + quote(root) + " " + args);
    }
};
std::string Installed::tmp;
std::string Installed::dest;
std::string Installed::bin;
RunResult Installed::install;

TEST_F(Installed, PutsEveryFileInItsPlace) {
    const std::string p = dest + kPrefix;
    const char* files[] = {
        "bin/kobri",
        "bin/peldo",
        "bin/doraku",
        "bin/lemdex",
        "bin/pardex",
        "bin/tabgen",
        "bin/kfontbuild",
        "bin/kanji-setup",
        "lib/kanjisuite/prepdict",
        "share/kanjisuite/data/drive.d/10-fonts.sh",
        "share/kanjisuite/data/drive.d/20-dict.sh",
        "share/kanjisuite/data/drive.d/30-help.sh",
        "share/kanjisuite/data/drive.d/40-dotfonts.sh",
        "share/kanjisuite/data/drive.d/50-viewer.sh",
        "share/kanjisuite/data/help/help.hlp",
        "share/man/man1/kobri.1.gz",
        "share/man/man1/peldo.1.gz",
        "share/man/man1/doraku.1.gz",
        "share/man/man1/lemdex.1.gz",
        "share/man/man1/pardex.1.gz",
        "share/man/man1/tabgen.1.gz",
        "share/man/man1/kfontbuild.1.gz",
        "share/man/man1/kanji-setup.1.gz",
        "share/man/man5/kanji-files.5.gz",
        "share/doc/kanjisuite/README.md",
        "share/doc/kanjisuite/copyright",
        "share/doc/kanjisuite/changelog.gz",
        "share/applications/kobri.desktop",
        "share/applications/peldo.desktop",
    };
    for (const char* f : files)
        EXPECT_TRUE(file_exists(p + "/" + f)) << f << " was not installed (is its target built?)";
    for (const char* f : {"bin/kobri", "bin/kanji-setup", "lib/kanjisuite/prepdict"})
        EXPECT_EQ(access((p + "/" + f).c_str(), X_OK), 0) << f << " is not executable";
    // Sources of the data programs stay out of the data directory.
    EXPECT_FALSE(file_exists(p + "/share/kanjisuite/data/dict/prepdict.cpp"));
    EXPECT_FALSE(file_exists(p + "/share/kanjisuite/data/CMakeLists.txt"));
    EXPECT_EQ(run(quote(p + "/bin/kanji-setup") + " --version").out,
              std::string("kanji-setup ") + PROJECT_VERSION + "\n");
}

TEST_F(Installed, SetupPreparesTheKanjiDirectory) {
    const std::string root = drive_root();
    RunResult r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string k = root + "/kanji/";
    // Fixed sizes of the binary files; the others only have to be there.
    const struct {
        const char* name;
        long size;
    } files[] = {
        {"k16jis1.fnt", 3490 * 32},
        {"k16jis2.fnt", 3388 * 32},
        {"a8x16.fnt", 256 * 16},
        {"revtab", 7000 * 32},
        {"wnndict.ind", 1020},
        {"skkjis.ind", 1020},
        {"wsktok.ind", 1020},
        {"skkktok.ind", 1020},
        {"dot16", 94 * 94 * 32},
        {"dot24", 94 * 94 * 72},
        {"jis12", 94 * 94 * 24},
        {"mydict", 0},
        {"wnndict", -1},
        {"skkjis", -1},
        {"wsktok.dat", -1},
        {"skkktok.dat", -1},
        {"glosa", -1},
        {"help.hlp", -1},
        {"viewer/glosa", -1},
        {"viewer/k16jis1.fnt", 3490 * 32},
    };
    for (const auto& f : files) {
        long size = file_size(k + f.name);
        if (f.size < 0)
            EXPECT_GT(size, 0) << f.name << " missing or empty";
        else
            EXPECT_EQ(size, f.size) << f.name;
    }
    // Every topic that the help menu names is there.
    std::istringstream menu(read_file(k + "help.hlp"));
    std::string line;
    int topics = 0;
    while (std::getline(menu, line)) {
        std::string name = line.substr(0, line.find_first_of(" \t"));
        EXPECT_TRUE(file_exists(k + name)) << "help topic " << name;
        ++topics;
    }
    EXPECT_GT(topics, 0);
    EXPECT_FALSE(file_exists(k + "revdbg"));
    // The editor's layout for the 640 x 480 screen it opens by default,
    // learned conversions, the learner's order, UTF-8 for new files, inline
    // input, new and read-only files announced, the 8 x 16 one-byte font,
    // wrapped lines and the characters with no JIS X 0208 form held.
    EXPECT_EQ(read_file(k + "kobri.rc"),
              "graphicstype vga\nlearn on\nlearner on\nnewcode utf8\ninput inline\n"
              "announce on\nasciifont 16\nwrap on\nextrachars on\n");
}

// The machine's shared data, prepared once with --system, and two users'
// kanji directories linked to it: each holds links to the shared files and
// own copies only of the user's files, a few kilobytes in all; a user whose
// directory was a full copy is moved to the links, keeping a glosa that
// holds additions.
TEST_F(Installed, UsersLinkToTheSharedDataPreparedOnce) {
    const std::string base = drive_root();
    const std::string shared = base + "/shared";
    RunResult r = run(quote(bin + "/kanji-setup") + " --system --root " + quote(shared));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sk = shared + "/kanji/";
    ASSERT_TRUE(file_exists(sk + ".shared"));
    // Read-only for everyone, and no file kept twice: the SKK and Wnn names
    // of one dictionary are one file.
    struct stat st;
    ASSERT_EQ(stat((sk + "wnndict").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    struct stat wnn, skk;
    ASSERT_EQ(lstat((sk + "wnndict").c_str(), &wnn), 0);
    ASSERT_EQ(lstat((sk + "skkjis").c_str(), &skk), 0);
    EXPECT_TRUE(S_ISLNK(wnn.st_mode) || S_ISLNK(skk.st_mode));
    EXPECT_FALSE(file_exists(sk + "mydict"));

    const std::string env = "KANJI_SHARED_ROOT=" + quote(shared);
    const std::string own[] = {"mydict", "kobri.rc"};
    for (const char* user : {"one", "two"}) {
        SCOPED_TRACE(user);
        const std::string home = base + "/" + user;
        r = setup(home, env);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string k = home + "/kanji/";
        RunResult du = run("du -sk " + quote(k) + " | cut -f1");
        EXPECT_LE(std::stol(du.out), 5 * 1024) << "kilobytes";
        RunResult names = run("cd " + quote(k) + " && find . -mindepth 1 ! -type d");
        std::string name;
        for (size_t at = 0, end; (end = names.out.find('\n', at)) != std::string::npos;
             at = end + 1) {
            name = names.out.substr(at + 2, end - at - 2);
            ASSERT_EQ(lstat((k + name).c_str(), &st), 0) << name;
            const bool is_own = std::find(std::begin(own), std::end(own), name) != std::end(own);
            EXPECT_EQ(S_ISLNK(st.st_mode), !is_own) << name;
        }
        EXPECT_EQ(read_file(k + "viewer/glosa"), read_file(sk + "viewer/glosa"));
    }

    // A directory prepared before the shared data, with an addition to its
    // glosa: the prepared files become links, the glosa with the addition stays.
    const std::string old_home = base + "/old";
    r = setup(old_home);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string ok = old_home + "/kanji/";
    const std::string added = "\xb4\xc1\xbb\xfa [\xa4\xab\xa4\xf3\xa4\xb8] /test entry/\n";
    const std::string glosa = read_file(ok + "glosa") + added;
    ASSERT_TRUE(write_file(ok + "glosa", glosa));
    r = setup(old_home, env);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("kept your own"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(ok + "glosa"), glosa);
    ASSERT_EQ(lstat((ok + "skkjis").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Installed, SetupRunAgainKeepsTheUsersFiles) {
    const std::string root = drive_root();
    const std::string k = root + "/kanji/";
    RunResult r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string glosa = read_file(k + "glosa");
    ASSERT_FALSE(glosa.empty());

    // What the editor appends, a personal dictionary and a configuration of
    // the user's own.
    const std::string added = "\xb4\xc1\xbb\xfa [\xa4\xab\xa4\xf3\xa4\xb8] /test entry/\n";
    ASSERT_TRUE(write_file(k + "glosa", glosa + added));
    const std::string mydict = "\xa4\xab\xa4\xf3\xa4\xb8 /\xb4\xc1\xbb\xfa/\n";
    ASSERT_TRUE(write_file(k + "mydict", mydict));
    ASSERT_TRUE(write_file(k + "kobri.rc", "mydict yes\n"));
    // A damaged data file is repaired.
    ASSERT_TRUE(write_file(k + "revtab", "broken"));

    r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(k + "glosa"), glosa + added);
    EXPECT_EQ(read_file(k + "mydict"), mydict);
    EXPECT_EQ(read_file(k + "kobri.rc"), "mydict yes\n");
    EXPECT_EQ(file_size(k + "revtab"), 7000 * 32);

    // Without the record of the installed glosa (a kanji directory copied
    // from elsewhere) a glosa that begins with the new one is kept as well.
    ASSERT_EQ(unlink((k + ".glosa.installed").c_str()), 0);
    r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(k + "glosa"), glosa + added);
    EXPECT_FALSE(file_exists(k + "glosa.new"));
    EXPECT_TRUE(file_exists(k + ".glosa.installed"));

    // A glosa changed in another way than by appending is left alone; the
    // new one goes beside it.
    ASSERT_TRUE(write_file(k + "glosa", "mine /only/\n"));
    r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(k + "glosa"), "mine /only/\n");
    EXPECT_EQ(read_file(k + "glosa.new"), glosa);
    // No temporary file is left behind.
    EXPECT_EQ(run("ls -A " + quote(k) + " | grep -c '^\\.kanji-setup'").out, "0\n");
}

TEST_F(Installed, SetupNamesMissingPackagesAndChangesNothing) {
    const std::string root = drive_root();
    RunResult r = setup(root, "KANJI_SETUP_PACKAGES='edict kanjisuite-no-such-package'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("kanjisuite-no-such-package"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("apt-get install kanjisuite-no-such-package"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("apt-get install edict"), std::string::npos) << r.out;
    EXPECT_FALSE(file_exists(root));
}

TEST_F(Installed, SetupChangesNothingWhenADataScriptFails) {
    const std::string root = drive_root();
    const std::string data = root + "/data";
    ASSERT_EQ(
        run("mkdir -p " + quote(data + "/data/drive.d") + " " + quote(root + "/kanji")).status, 0);
    // The first script makes its files, the second fails.
    ASSERT_TRUE(write_file(data + "/data/drive.d/10-make.sh",
                           "echo new > \"$3/kanji/glosa\"; echo new > \"$3/kanji/revtab\"\n"));
    ASSERT_TRUE(write_file(data + "/data/drive.d/20-fail.sh", "echo broken >&2; exit 3\n"));
    ASSERT_TRUE(write_file(root + "/kanji/glosa", "old /glosa/\n"));

    RunResult r = setup(root, "", "--data " + quote(data));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("20-fail.sh failed"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(root + "/kanji/glosa"), "old /glosa/\n");
    EXPECT_FALSE(file_exists(root + "/kanji/revtab"));
    EXPECT_FALSE(file_exists(root + "/kanji/mydict"));
}

// The user's additions kept at an update go on lines of their own, also
// after a new glosa whose last line has no line end.
TEST_F(Installed, SetupKeepsAdditionsOnLinesOfTheirOwn) {
    const std::string root = drive_root();
    const std::string data = root + "/data";
    ASSERT_EQ(run("mkdir -p " + quote(data + "/data/drive.d")).status, 0);
    const std::string script = data + "/data/drive.d/10-make.sh";
    ASSERT_TRUE(write_file(script, "printf 'one /1/' > \"$3/kanji/glosa\"\n"));
    RunResult r = setup(root, "", "--data " + quote(data));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(read_file(root + "/kanji/glosa"), "one /1/");
    // The editor ends the unfinished line before its addition.
    ASSERT_TRUE(write_file(root + "/kanji/glosa", "one /1/\nmine /m/\n"));
    ASSERT_TRUE(write_file(script, "printf 'two /2/' > \"$3/kanji/glosa\"\n"));
    r = setup(root, "", "--data " + quote(data));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(root + "/kanji/glosa"), "two /2/\nmine /m/\n");
}

// The first candidate of a reading in a main dictionary file, or "".
std::string first_candidate(const std::string& dict, const std::string& reading) {
    std::istringstream in(dict);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, reading.size() + 2, reading + " /") == 0) {
            size_t start = reading.size() + 2;
            return line.substr(start, line.find('/', start) - start);
        }
    }
    return "";
}

TEST_F(Installed, EditorTypesConvertsAndSavesOnThePreparedDrive) {
    const std::string root = drive_root();
    RunResult r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string kanji_reading = "\xa4\xab\xa4\xf3\xa4\xb8";  // kanji in hiragana
    const std::string expected = first_candidate(read_file(root + "/kanji/wnndict"), kanji_reading);
    ASSERT_FALSE(expected.empty()) << "the reading kanji is not in the installed wnndict";

    // Insert mode, the romaji "kanji" looked up with F2, the first candidate
    // chosen, then "desu" converted to kana with Enter; back to cursor mode,
    // write, and leave.
    const std::string text = root + "/letter.txt";
    const std::string keys = root + "/keys";
    ASSERT_TRUE(write_file(keys, "ikanji<F2><Right><Enter>desu<Enter><Esc><Alt-w><F9>"));
    r = run("cd " + quote(root) + " && DOSROOT=" + quote(root) + " BGI_DISPLAY=headless BGI_KEYS=" +
            quote(keys) + " " + quote(bin + "/kobri") + " letter.txt");
    EXPECT_EQ(r.status, 0) << r.out;
    // The kanji, then desu, in UTF-8 ("newcode utf8" of the prepared
    // kobri.rc), as iconv turns the EUC-JP of the dictionary.
    const std::string euc = root + "/expected.euc";
    ASSERT_TRUE(write_file(euc, expected + "\xa4\xc7\xa4\xb9\n"));
    RunResult utf8 = run("iconv -f EUC-JP -t UTF-8 " + quote(euc));
    ASSERT_EQ(utf8.status, 0);
    EXPECT_EQ(read_file(text), utf8.out);
}

TEST_F(Installed, ViewerBuildsItsIndexAndSearchesInThePreparedDirectory) {
    const std::string root = drive_root();
    RunResult r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string viewer = root + "/kanji/viewer";
    const std::string keys = root + "/keys";
    // y builds the missing index, then a search for cat, then quit.
    ASSERT_TRUE(write_file(keys, "ycat<Enter>q"));
    r = run("cd " + quote(viewer) + " && BGI_DISPLAY=headless BGI_KEYS=" + quote(keys) + " " +
            quote(bin + "/peldo"));
    EXPECT_EQ(r.status, 0) << r.out;
    // The index is stamped with the dictionary's length plus one.
    const std::string lex = read_file(viewer + "/glosa.lex");
    ASSERT_GE(lex.size(), 8u) << r.out;
    uint32_t stamp = uint32_t(uint8_t(lex[0])) | uint32_t(uint8_t(lex[1])) << 8 |
                     uint32_t(uint8_t(lex[2])) << 16 | uint32_t(uint8_t(lex[3])) << 24;
    EXPECT_EQ(long(stamp), file_size(viewer + "/glosa") + 1);

    // Running the setup again keeps the index the viewer wrote.
    r = setup(root);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(viewer + "/glosa.lex"), lex);
}

TEST_F(Installed, WithoutADisplayTheProgramsNameTheWayOut) {
    const std::string home = drive_root();
    RunResult r = setup(home);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string hint =
        ": no display to open a window on: run it on a desktop (DISPLAY or WAYLAND_DISPLAY "
        "names it), or set BGI_DISPLAY=headless to run without a window\n";
    const struct {
        const char* display;  // "" for none, else a display no server listens on
        const char* program;
        const char* dir;      // under the home directory
        const char* message;  // the program's own line on standard output
    } cases[] = {
        {"", "kobri", "", " Graphics System Error: Graphics hardware not detected\n"},
        {":97", "kobri", "", " Graphics System Error: Graphics hardware not detected\n"},
        {"", "peldo", "/kanji/viewer", "No Graphics Driver Detected!\n"},
    };
    ASSERT_TRUE(write_file(home + "/keys", "y"));  // peldo's question about its index
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " DISPLAY=" + c.display);
        // A bare environment, as a login over ssh without X has: no display,
        // no runtime directory (which SDL's Wayland probe complains about).
        const std::string err = home + "/stderr";
        // The sanitizer run's own settings (its list of leaks not ours) go through.
        std::string sanitizer;
        for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* val = std::getenv(v))
                sanitizer += std::string(" ") + v + "=" + quote(val);
        const std::string cmd = "cd " + quote(home + c.dir) + " && env -i HOME=" + quote(home) +
                                " PATH=/usr/bin:/bin" + sanitizer +
                                (*c.display ? std::string(" DISPLAY=") + c.display : "") +
                                " BGI_KEYS=" + quote(home + "/keys") + " " +
                                quote(bin + "/" + c.program) + " </dev/null 2>" + quote(err);
        RunResult out = run_shell(".", cmd, false);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.out.find(c.message), std::string::npos) << out.out;
        EXPECT_EQ(read_file(err), c.program + hint);
    }
}

// The Debian package of the installed tree, made with the build's CPack
// configuration (make package builds the same package from the build).
TEST_F(Installed, DebianPackagePassesLintianAndDeclaresItsLibraries) {
    const std::string out = tmp + "/deb";
    RunResult r = run("cpack -G DEB --config " + quote(kBuildDir + "/CPackConfig.cmake") + " -B " +
                      quote(out) + " -D CPACK_INSTALL_CMAKE_PROJECTS= -D " +
                      quote("CPACK_INSTALLED_DIRECTORIES=" + dest + kPrefix + ";" + kPrefix) +
                      " -D CPACK_PACKAGING_INSTALL_PREFIX=/");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string deb = out + "/kanjisuite_" + PROJECT_VERSION + "_" +
                            run("dpkg --print-architecture | tr -d '\\n'").out + ".deb";
    ASSERT_TRUE(file_exists(deb)) << deb << " missing\n" << r.out;
    std::string depends = run("dpkg-deb -f " + quote(deb) + " Depends").out;
    for (const char* lib : {"libsdl2-2.0-0", "libfreetype6", "libpng16-16", "libc6", "libstdc++6"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " not in " << depends;
    EXPECT_EQ(run("dpkg-deb -f " + quote(deb) + " Recommends").out,
              "xfonts-intl-japanese, skkdic, edict, xfonts-shinonome, fonts-ipafont-gothic, "
              "kanjidic, unifont, fonts-unifont\n");
    EXPECT_EQ(depends.find("awk"), std::string::npos) << depends;
    std::string files = run("dpkg-deb -c " + quote(deb)).out;
    for (const char* f :
         {"./usr/bin/kobri", "./usr/bin/kanji-setup", "./usr/lib/kanjisuite/prepdict",
          "./usr/share/kanjisuite/data/drive.d/20-dict.sh",
          "./usr/share/man/man5/kanji-files.5.gz"})
        EXPECT_NE(files.find(std::string(f) + "\n"), std::string::npos) << f;

    // The shared data is prepared at configure and removed at purge only.
    const std::string postinst = run("dpkg-deb -I " + quote(deb) + " postinst").out;
    EXPECT_NE(postinst.find("kanji-setup --system"), std::string::npos) << postinst;
    const std::string postrm = run("dpkg-deb -I " + quote(deb) + " postrm").out;
    EXPECT_NE(postrm.find("rm -rf \"${DPKG_ROOT:-}/var/lib/kanjisuite\""), std::string::npos)
        << postrm;

    // Installed by dpkg into a scratch root (its scripts run without a
    // chroot, DPKG_ROOT naming the root): the root's own database holds no
    // data package, so the shared data is not prepared and the install
    // says how to finish, but succeeds.  Removing the package keeps the
    // shared data prepared since; purging it removes that data.
    const std::string root = tmp + "/dpkg-root";
    const std::string admin = root + "/var/lib/dpkg";
    ASSERT_EQ(run("mkdir -p " + quote(admin + "/info") + " " + quote(admin + "/updates") + " " +
                  quote(admin + "/triggers") + " && touch " + quote(admin + "/status") + " " +
                  quote(admin + "/available"))
                  .status,
              0);
    const std::string dpkg = "dpkg --root=" + quote(root) +
                             " --force-script-chrootless --force-depends --log=/dev/null ";
    r = run(dpkg + "-i " + quote(deb));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("then run: sudo kanji-setup --system"), std::string::npos) << r.out;
    const std::string shared = root + "/var/lib/kanjisuite";
    r = run("KANJI_SETUP_PACKAGES=dpkg " + quote(root + "/usr/bin/kanji-setup") +
            " --system --root " + quote(shared));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(file_exists(shared + "/kanji/.shared"));
    r = run(dpkg + "-r kanjisuite");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(file_exists(shared + "/kanji/.shared"));
    EXPECT_FALSE(file_exists(root + "/usr/bin/kobri"));
    r = run(dpkg + "-P kanjisuite");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(file_exists(shared));

    // Debian's own checker: copyright, changelog, maintainer, permissions,
    // manual pages, dependencies, desktop entries and icons.
    if (run("command -v lintian").status != 0) {
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    }
    r = run("lintian --no-cfg " + quote(deb));
    std::istringstream lines(r.out);
    std::string line, faults;
    while (std::getline(lines, line))
        if (line.compare(0, 3, "E: ") == 0 || line.compare(0, 3, "W: ") == 0) faults += line + "\n";
    EXPECT_EQ(faults, "") << r.out;
}

// Width and height of a PNG file from its header, or 0 x 0.
std::pair<int, int> png_size(const std::string& path) {
    const std::string b = read_file(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t i) {
        return int(uint8_t(b[i])) << 24 | int(uint8_t(b[i + 1])) << 16 |
               int(uint8_t(b[i + 2])) << 8 | int(uint8_t(b[i + 3]));
    };
    return {be32(16), be32(20)};
}

TEST_F(Installed, DesktopEntriesAreValidAndHaveTheirIcons) {
    const std::string share = dest + kPrefix + "/share";
    for (const char* app : {"kobri", "peldo"}) {
        SCOPED_TRACE(app);
        const std::string entry = share + "/applications/" + app + ".desktop";
        ASSERT_TRUE(file_exists(entry));
        EXPECT_NE(read_file(entry).find(std::string("\nIcon=") + app + "\n"), std::string::npos);
        // A Japanese desktop shows the entry by its Japanese name and comment.
        for (const char* key : {"\nName[ja]=", "\nComment[ja]="})
            EXPECT_NE(read_file(entry).find(key), std::string::npos) << key;
        for (int size : {16, 32, 48, 128, 256}) {
            const std::string icon = share + "/icons/hicolor/" + std::to_string(size) + "x" +
                                     std::to_string(size) + "/apps/" + app + ".png";
            EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
        }
        if (run("command -v desktop-file-validate").status == 0) {
            RunResult r = run("desktop-file-validate " + quote(entry));
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, "");
        }
    }
}

// Starts an installed desktop entry as a desktop does, through GLib (which
// parses its Exec line), with a fresh home prepared by kanji-setup, no
// terminal and the headless display; the key script ends the program and
// the screen at its end is saved.  Returns the picture's path once the
// program has left, or "" when it did not.
std::string launch_entry(const std::string& dest_share, const std::string& bin,
                         const std::string& home, const std::string& app, const std::string& keys,
                         const std::string& arg) {
    const std::string shot = home + "/" + app + ".png", done = home + "/" + app + ".done";
    write_file(home + "/" + app + ".keys", keys);
    // The program's own bin directory leads PATH, so the entry's bare program
    // name finds the installed one.
    std::string cmd = "cd " + quote(home) + " && HOME=" + quote(home) + " PATH=" + quote(bin) +
                      ":$PATH BGI_DISPLAY=headless BGI_KEYS=" + quote(home + "/" + app + ".keys") +
                      " BGI_SHOT=" + quote(shot) + " setsid gio launch " +
                      quote(dest_share + "/applications/" + app + ".desktop") + " " + arg +
                      " </dev/null >/dev/null 2>&1";
    if (run_shell(".", cmd, true).status != 0) return "";
    // gio returns once the program is started; wait for it to leave.
    for (int i = 0; i < 600 && !file_exists(shot); ++i) usleep(100 * 1000);
    return file_exists(shot) ? shot : "";
}

// True when some pixel of rows top..bottom of a picture is not black.
bool ink_in_rows(const std::string& path, int top, int bottom) {
    RgbImage pic;
    if (!read_png(path, &pic)) return false;
    for (int y = std::max(top, 0); y <= bottom && y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (pic.pixel(x, y) != 0) return true;
    return false;
}

// Pixels of a window picture that differ from the screen drawn at the
// largest whole scale that fits the window, centred on black.
long misplaced_pixels(const RgbImage& window, const RgbImage& screen) {
    int scale = std::min(window.width / screen.width, window.height / screen.height);
    if (scale < 1) return -1;
    int ox = (window.width - screen.width * scale) / 2,
        oy = (window.height - screen.height * scale) / 2;
    const uint8_t black[3] = {0, 0, 0};
    long bad = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            bool inside = x >= ox && y >= oy && x < ox + screen.width * scale &&
                          y < oy + screen.height * scale;
            const uint8_t* want = inside ? screen.at((x - ox) / scale, (y - oy) / scale) : black;
            if (std::memcmp(window.at(x, y), want, 3) != 0) ++bad;
        }
    return bad;
}

// An X server of the test's own, with one screen of size (e.g. "1280x1024")
// on the first free display number, which it writes to fd_file: its process
// id and its display number, the latter "" (and the server ended) when it
// did not start.
struct TestX {
    std::string pid, display;
};
TestX start_xvfb(const std::string& size, const std::string& fd_file) {
    RunResult r = run("Xvfb -displayfd 1 -screen 0 " + size + "x24 -nolisten tcp > " +
                      quote(fd_file) + " 2>/dev/null & echo $!");
    TestX x{r.out.substr(0, r.out.find('\n')), ""};
    for (int i = 0; i < 100 && x.display.empty() && !x.pid.empty(); ++i) {
        x.display = read_file(fd_file);
        x.display = x.display.substr(0, x.display.find('\n'));
        if (x.display.empty()) usleep(100 * 1000);
    }
    if (x.display.empty() && !x.pid.empty()) run("kill " + x.pid);
    return x;
}

// The first window's scale on desktops of three sizes: the largest whole
// number at which the picture fits the desktop, less the room of a title bar.
TEST_F(Installed, FirstWindowTakesTheLargestWholeScaleThatFits) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (run(std::string("command -v ") + tool).status != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    const std::string home = drive_root();
    RunResult r = setup(home);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(write_file(home + "/letter.txt", "kobri in a window\n"));
    struct ScaleCase {
        const char* screen;
        const char* window;
    };
    const ScaleCase cases[] = {
        {"1280x1024", "WIDTH=1280\nHEIGHT=960\n"},   // 2: 960 + a title bar fit 1024
        {"1024x768", "WIDTH=640\nHEIGHT=480\n"},     // 1: 1280 is wider than 1024
        {"3840x2160", "WIDTH=2560\nHEIGHT=1920\n"},  // 4: 5 x 480 is taller than 2160
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.screen);
        const TestX server = start_xvfb(c.screen, home + "/display-" + c.screen);
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        const std::string& xvfb = server.pid;
        const std::string x = "DISPLAY=:" + server.display + " ";
        r = run("cd " + quote(home) + " && env -u BGI_DISPLAY " + x + "HOME=" + quote(home) +
                " setsid " + quote(bin + "/kobri") +
                " letter.txt </dev/null >/dev/null 2>&1 & echo $!");
        const std::string kobri = r.out.substr(0, r.out.find('\n'));
        const std::string window = run(x +
                                       "timeout 30 xdotool search --sync --onlyvisible --name "
                                       "'^kobri$' | tail -n 1 | tr -d '\\n'")
                                       .out;
        std::string geometry;
        if (!window.empty())
            geometry = run(x + "xdotool getwindowgeometry --shell " + window +
                           " | grep -E '^(WIDTH|HEIGHT)='")
                           .out;
        run("kill " + kobri + "; sleep 0.2; kill " + xvfb);
        ASSERT_FALSE(window.empty()) << "no kobri window appeared";
        EXPECT_EQ(geometry, c.window);
    }
}

// The editor in a real window of an X server without a screen: the first
// window is the largest whole scale of the screen that fits the desktop, and
// a resized window shows the picture at the largest whole scale that fits,
// centred on black, as the X server's own copy of the window shows.
TEST_F(Installed, WindowScalesByWholeNumbersAndCentresThePicture) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (run(std::string("command -v ") + tool).status != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    const std::string home = drive_root();
    RunResult r = setup(home);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(write_file(home + "/letter.txt", "kobri in a window\n"));

    // A desktop of 2200 x 1200 pixels on the first free display number.
    const TestX server = start_xvfb("2200x1200", home + "/display");
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const std::string& xvfb = server.pid;
    const std::string x = "DISPLAY=:" + server.display + " ";
    // The tests run with the headless display; this one wants the window.
    r = run("cd " + quote(home) + " && env -u BGI_DISPLAY " + x + "HOME=" + quote(home) +
            " BGI_SHOT=" + quote(home + "/screen.png") + " setsid " + quote(bin + "/kobri") +
            " letter.txt </dev/null >/dev/null 2>&1 & echo $!");
    const std::string kobri = r.out.substr(0, r.out.find('\n'));
    const std::string window = run(x +
                                   "timeout 30 xdotool search --sync --onlyvisible --name "
                                   "'^kobri$' | tail -n 1 | tr -d '\\n'")
                                   .out;

    struct Size {
        int w, h;
    };
    std::vector<std::pair<Size, std::string>> shots;
    if (!window.empty()) {
        // 1920 x 1440 does not fit the desktop less its frame room, 1280 x 960 does.
        EXPECT_EQ(
            run(x + "xdotool getwindowgeometry --shell " + window + " | grep -E '^(WIDTH|HEIGHT)='")
                .out,
            "WIDTH=1280\nHEIGHT=960\n");
        const Size sizes[] = {{1280, 960}, {1000, 700}, {1500, 1000}, {2000, 1000}, {700, 1190}};
        for (const Size& sz : sizes) {
            const std::string shot = home + "/window" + std::to_string(shots.size()) + ".png";
            // At the desktop's corner, so that no part of it is off the screen.
            run(x + "xdotool windowmove --sync " + window + " 0 0");
            run(x + "xdotool windowsize --sync " + window + " " + std::to_string(sz.w) + " " +
                std::to_string(sz.h));
            // The window is drawn again when SDL reports the new size: wait
            // until two copies in a row agree.
            std::string last;
            for (int i = 0; i < 50; ++i) {
                usleep(100 * 1000);
                run(x + "timeout 20 import -window " + window + " " + quote(shot));
                std::string now = read_file(shot);
                if (!now.empty() && now == last) break;
                last = now;
            }
            shots.push_back({sz, shot});
        }
        run(x + "xdotool key --window " + window + " F9");
    }
    for (int i = 0; i < 100 && run("kill -0 " + kobri).status == 0; ++i) usleep(100 * 1000);
    run("kill " + kobri + " " + xvfb);
    ASSERT_FALSE(window.empty()) << "no kobri window appeared";

    RgbImage screen;
    read_png(home + "/screen.png", &screen);
    ASSERT_EQ(screen.width, 640) << "kobri did not leave with F9 and save its screen";
    ASSERT_EQ(screen.height, 480);
    for (const auto& [sz, shot] : shots) {
        SCOPED_TRACE(std::to_string(sz.w) + " x " + std::to_string(sz.h));
        RgbImage pic;
        read_png(shot, &pic);
        ASSERT_EQ(pic.width, sz.w);
        ASSERT_EQ(pic.height, sz.h);
        EXPECT_EQ(misplaced_pixels(pic, screen), 0);
    }
}

TEST_F(Installed, DesktopEntriesStartAFullWindowWithoutATerminal) {
    if (run("command -v gio").status != 0)
        GTEST_SKIP() << "gio is not installed (scripts/install-deps.sh installs libglib2.0-bin)";
    const std::string home = drive_root();
    RunResult r = setup(home);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string share = dest + kPrefix + "/share";
    // The editor on a new file and the viewer after it built its index.
    std::string shot = launch_entry(share, bin, home, "kobri", "<F9>", quote(home + "/new.txt"));
    ASSERT_NE(shot, "") << "kobri did not start or leave";
    EXPECT_EQ(png_size(shot), std::make_pair(640, 480));
    // The kobri.rc that kanji-setup wrote puts the status and prompt lines
    // at the foot of the 480-row screen, not at the middle.
    EXPECT_TRUE(ink_in_rows(shot, 430, 466));
    shot = launch_entry(share, bin, home, "peldo", "ycat<Enter>q", "");
    ASSERT_NE(shot, "") << "peldo did not start or leave";
    EXPECT_EQ(png_size(shot), std::make_pair(640, 480));
    EXPECT_TRUE(file_exists(home + "/kanji/viewer/glosa.lex"));
}

// Lint of one manual page source with both formatters.
TEST(ManualPages, RenderWithoutWarnings) {
    const char* pages[] = {"kobri.1",  "peldo.1",      "doraku.1",      "lemdex.1",
                           "tabgen.1", "kfontbuild.1", "kanji-setup.1", "kanji-files.5"};
    for (const char* page : pages) {
        const std::string path = kSourceDir + "/man/" + page;
        ASSERT_TRUE(file_exists(path)) << path;
        RunResult g = run("groff -wall -mandoc -z " + quote(path));
        EXPECT_EQ(g.status, 0) << page;
        EXPECT_EQ(g.out, "") << page;
        RunResult m = run("mandoc -T lint " + quote(path));
        EXPECT_EQ(m.status, 0) << page;
        EXPECT_EQ(m.out, "") << page;
    }
}

TEST_F(Installed, ManualPagesOpenWithMan) {
    const std::string mandir = dest + kPrefix + "/share/man";
    // pardex(1) is a link to the page it shares with lemdex(1).
    RunResult r = run("cd " + quote(mandir) + " && MANWIDTH=80 man -l man1/pardex.1.gz");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("lemdex, pardex"), std::string::npos) << r.out;
    r = run("cd " + quote(mandir) + " && MANWIDTH=80 man -l man5/kanji-files.5.gz");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("REVERSE KANJI TABLE"), std::string::npos);
}

}  // namespace
