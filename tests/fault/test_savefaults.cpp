// Saves under faults: the editor killed at random moments while it saves
// (the file is always the old or the new text), and the save commands onto
// a full and a read-only file system (the old file kept, the text still
// marked modified, the message shown, the editor still running).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "editor_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The kobri binary started in dir on doc.txt with a key script; the process id.
pid_t spawn_kobri(const std::string& dir, const std::string& script_file) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("DOSROOT", dir.c_str(), 1);
        setenv("BGI_DISPLAY", "headless", 1);
        setenv("BGI_KEYS", script_file.c_str(), 1);
        unsetenv("KANJI");
        unsetenv("BGI_SHOT");
        execl(KOBRI_BIN, "kobri", "doc.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int wait_status(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return st;
}

// Files in dir whose names contain part, other than the file itself.
int leftovers(const std::string& dir, const std::string& part, const std::string& self) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != self && name.find(part) != std::string::npos) {
            ++n;
            unlink((dir + "/" + name).c_str());
        }
    }
    closedir(d);
    return n;
}

TEST(KilledSave, FileIsAlwaysTheOldOrTheNewText) {
    TempDir dir;
    std::string kanji = dir.file("kanji");
    mkdir(kanji.c_str(), 0755);
    write_fixture_fonts(kanji);
    write_fixture_dictionaries(kanji);
    // About a megabyte of Japanese text, so that a save takes a while.
    std::string sample = read_file(SAMPLE_TEXT);
    ASSERT_FALSE(sample.empty());
    std::string old_text = "kill test\n";
    while (old_text.size() < 1000000) old_text += sample;
    // x deletes the first character, ALT-w saves; then the script runs out.
    const std::string new_text = old_text.substr(1);
    write_file(dir.file("keys"), "x<Alt-w>");

    // One run to the end gives the new text and the length of a whole run.
    write_file(dir.file("doc.txt"), old_text);
    Clock::time_point t0 = Clock::now();
    int st = wait_status(spawn_kobri(dir.path, dir.file("keys")));
    double whole = std::chrono::duration<double>(Clock::now() - t0).count();
    ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
    ASSERT_EQ(WEXITSTATUS(st), 120) << "the script should run out after the save";
    ASSERT_TRUE(read_file(dir.file("doc.txt")) == new_text)
        << "the save did not write the new text";

    const char* env_runs = std::getenv("KOBRI_FAULT_KILLS");
    const int runs = env_runs != nullptr ? std::atoi(env_runs) : 200;
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<double> when(0.0, whole * 1.2);
    int olds = 0, news = 0, temps = 0;
    for (int i = 0; i < runs; ++i) {
        write_file(dir.file("doc.txt"), old_text);
        double delay = when(rng);
        pid_t pid = spawn_kobri(dir.path, dir.file("keys"));
        struct timespec ts;
        ts.tv_sec = static_cast<time_t>(delay);
        ts.tv_nsec = static_cast<long>((delay - static_cast<double>(ts.tv_sec)) * 1e9);
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
        kill(pid, SIGKILL);
        wait_status(pid);
        std::string now = read_file(dir.file("doc.txt"));
        if (now == old_text) {
            ++olds;
        } else if (now == new_text) {
            ++news;
        } else {
            ADD_FAILURE() << "run " << i << ", killed after " << delay << " s: the file holds "
                          << now.size() << " bytes, neither the old (" << old_text.size()
                          << ") nor the new (" << new_text.size() << ") text";
            break;
        }
        temps += leftovers(dir.path, "doc.txt", "doc.txt");
    }
    // Both outcomes must have happened, or the kills missed the save.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    std::printf("%d kills over %.3f s runs: %d old, %d new, %d temporary files left by a kill\n",
                runs, whole, olds, news, temps);
}

// The save commands on a file system that refuses the save.
class RefusedSave : public EditorTest {
  protected:
    std::string mnt;
    bool mounted = false;

    void TearDown() override {
        EditorTest::TearDown();
        if (mounted) umount2(mnt.c_str(), MNT_DETACH);
        chmod(mnt.c_str(), 0755);
    }

    // A small tmpfs at dir/fs holding doc.txt with old; then the disk is
    // filled (full) or the file system is made read-only.  False when this
    // cannot be arranged here.
    bool prepare(bool full, const std::string& old, std::string* why) {
        mnt = dir.file("fs");
        mkdir(mnt.c_str(), 0755);
        mounted = mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted && (full || geteuid() == 0)) {
            *why = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
            return false;
        }
        write_file(mnt + "/doc.txt", old);
        if (full) {
            std::string fill(4096, 'f');
            FILE* fp = std::fopen((mnt + "/fill").c_str(), "wb");
            while (fp != nullptr && std::fwrite(fill.data(), 1, fill.size(), fp) == fill.size() &&
                   std::fflush(fp) == 0) {
            }
            if (fp != nullptr) std::fclose(fp);
        } else if (mounted) {
            if (mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
                *why = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
                return false;
            }
        } else {
            chmod(mnt.c_str(), 0555);
        }
        return true;
    }

    int temp_files() {
        RunResult r = run_shell(mnt, "ls -a | grep -c doc");
        return std::atoi(r.out.c_str()) - 1;
    }
};

struct RefusedCase {
    const char* name;
    bool full;
    std::string keys;     // cursor-mode keys; the message is saved as msg.png
    const char* message;  // start of the prompt line then
};

TEST_F(RefusedSave, OldFileKeptTextModifiedMessageShown) {
    const std::string old = "the old text\n";
    const std::vector<RefusedCase> cases = {
        {"ALT-w, full", true, "<Alt-w><Shot:msg.png>k#", "Can't write "},
        {"ALT-z, full", true, "<Alt-z><Shot:msg.png>k#", "Can't write "},
        {"F10, full", true, "<F10>doc.txt<Enter><Shot:msg.png>k#", "Can't write "},
        {"ALT-w, read-only", false, "<Alt-w><Shot:msg.png>kk#", "Can't open "},
        {"ALT-z, read-only", false, "<Alt-z><Shot:msg.png>kk#", "Can't open "},
        {"F10, read-only", false, "<F10>doc.txt<Enter><Shot:msg.png>k#",
         "                  Can't open output file"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        if (!prepare(c.full, old, &why))
            GTEST_SKIP() << why << "; the refused saves are not tested";
        ASSERT_EQ(chdir(mnt.c_str()), 0);
        start({"doc.txt"});
        // A large new text: 400 lines of 200 bytes do not fit in 64 KB.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(insert_line(i, std::string(200, 'w')), EditStatus::Done);
        set_cur_and_top(first_line());
        ASSERT_EQ(text_modified(), 1);
        unlink(dir.file("msg.png").c_str());
        std::string script = c.keys;
        // Shots go beside the test's own directory, outside the file system.
        size_t shot = script.find("<Shot:msg.png>");
        script.replace(shot, 14, "<Shot:" + dir.file("msg.png") + ">");
        try {
            press(script);
        } catch (const Left& l) {
            FAIL() << "the editor left (status " << l.status << ") although the save failed";
        }
        EXPECT_EQ(text_modified(), 1);
        EXPECT_EQ(read_file(mnt + "/doc.txt"), old);
        if (mounted) {
            EXPECT_EQ(temp_files(), 0) << "a temporary file was left behind";
        }
        Shot s;
        ASSERT_TRUE(s.load(dir.file("msg.png")));
        EXPECT_TRUE(s.text_at(0, layout.prompt_y, c.message));
        // F9 asks before leaving a modified text; n stays.
        press("<F9><Shot:" + dir.file("ask.png") + ">n#");
        ASSERT_TRUE(s.load(dir.file("ask.png")));
        EXPECT_TRUE(s.text_at(0, layout.prompt_y, "File Modified. Leave anyways? "));

        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        closegraph();
        reset_all();
        set_exit_hook(throw_on_exit);
        umount2(mnt.c_str(), MNT_DETACH);
        chmod(mnt.c_str(), 0755);
        mounted = false;
        rmdir(mnt.c_str());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
