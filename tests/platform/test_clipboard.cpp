// The clipboard: headless through the file BGI_CLIPBOARD, and in a window
// on a real X server (Xvfb) against xclip, another program using the
// desktop clipboard.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "clipboard.h"
#include "testfiles.h"

// The session bus library that SDL's video starts keeps a buffer to the
// end of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Kanji, a line end, CR LF and a character outside JIS X 0208: the
// clipboard carries UTF-8 unchanged.
const std::string kText = "\xE6\xBC\xA2\xE5\xAD\x97 line\nnext\r\n\xF0\x9F\x98\x80";

struct Env {
    const char* name;
    std::string old;
    bool had;
    Env(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (had) old = o;
        if (value != nullptr)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Env() {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }
};

TEST(Clipboard, HeadlessFile) {
    TempDir dir;
    Env display("BGI_DISPLAY", "headless");
    std::string reason;
    {
        Env clip("BGI_CLIPBOARD", nullptr);
        EXPECT_EQ(clipboard_get_utf8(&reason), "");
        EXPECT_EQ(reason, "");
        EXPECT_FALSE(clipboard_set_utf8("x", &reason));
        EXPECT_NE(reason.find("BGI_CLIPBOARD"), std::string::npos) << reason;
    }
    std::string path = dir.file("clip");
    Env clip("BGI_CLIPBOARD", path.c_str());
    EXPECT_EQ(clipboard_get_utf8(&reason), "");  // no file yet: empty
    EXPECT_EQ(reason, "");
    ASSERT_TRUE(clipboard_set_utf8(kText, &reason)) << reason;
    EXPECT_EQ(read_file(path), kText);
    EXPECT_EQ(clipboard_get_utf8(&reason), kText);
    // Another program's text is read as it stands.
    write_file(path, "from elsewhere");
    EXPECT_EQ(clipboard_get_utf8(&reason), "from elsewhere");
    // The file is replaced, not written through: a hard link keeps the old text.
    ASSERT_EQ(link(path.c_str(), dir.file("other").c_str()), 0);
    ASSERT_TRUE(clipboard_set_utf8("new", &reason)) << reason;
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(clipboard_get_utf8(&reason), "new");
    ASSERT_TRUE(clipboard_set_utf8("", &reason));
    EXPECT_EQ(clipboard_get_utf8(&reason), "");
}

TEST(Clipboard, HeadlessErrorsNameTheFile) {
    TempDir dir;
    Env display("BGI_DISPLAY", "headless");
    std::string reason;
    // A directory as the clipboard, and one in a directory that is not there.
    Env clip("BGI_CLIPBOARD", dir.path.c_str());
    EXPECT_EQ(clipboard_get_utf8(&reason), "");
    EXPECT_NE(reason.find(dir.path), std::string::npos) << reason;
    EXPECT_FALSE(clipboard_set_utf8("x", &reason));
    EXPECT_NE(reason.find(dir.path), std::string::npos) << reason;
    std::string missing = dir.file("no/clip");
    Env clip2("BGI_CLIPBOARD", missing.c_str());
    EXPECT_FALSE(clipboard_set_utf8("x", &reason));
    EXPECT_NE(reason.find(missing), std::string::npos) << reason;
    // A FIFO is refused without blocking.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Env clip3("BGI_CLIPBOARD", fifo.c_str());
    EXPECT_EQ(clipboard_get_utf8(&reason), "");
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
}

// An X server of its own for the test, or none when Xvfb cannot start.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
                  "0", "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the server writes its number when ready
        close(fds[0]);
        if (n <= 0) return;
        buf[n] = '\0';
        display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs a shell command while SDL answers the X server's requests for the
// clipboard it owns; false when it failed or did not end.
bool run_pumping(const std::string& cmd, std::string* out) {
    TempDir dir;
    std::string file = dir.file("out");
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (cmd + " > '" + file + "'").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // A guard against a peer that never answers, not a measurement.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int st = 0;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            return false;
        }
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    *out = read_file(file);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

TEST(Clipboard, WindowAgainstXclip) {
    if (access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    Xvfb x;
    if (x.display.empty()) GTEST_SKIP() << "no X server: Xvfb could not start here";
    Env display("BGI_DISPLAY", nullptr);
    Env xdisplay("DISPLAY", x.display.c_str());
    Env driver("SDL_VIDEODRIVER", "x11");
    std::string reason;
    // What we put there, another program reads.
    ASSERT_TRUE(clipboard_set_utf8(kText, &reason)) << reason;
    std::string got;
    ASSERT_TRUE(run_pumping("xclip -o -selection clipboard", &got));
    EXPECT_EQ(got, kText);
    // What another program puts there, we read.
    const std::string other = "\xE3\x81\x82\xE3\x81\x84 from xclip\n";
    TempDir dir;
    write_file(dir.file("in"), other);
    ASSERT_TRUE(run_pumping("xclip -i -selection clipboard '" + dir.file("in") + "'", &got));
    EXPECT_EQ(clipboard_get_utf8(&reason), other);
    EXPECT_EQ(reason, "");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
