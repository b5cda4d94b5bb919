// Writing the text aside when a signal ends the editor.
#include "rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "hostpath.h"
#include "linestore.h"
#include "state.h"
#include "tty.h"

namespace {

// Saves a modified text under a fresh name when a signal arrives, and looks for that name at the
// next start. rescue_install registers rescue_text, which reads the settings and the line store
// and returns one sentence for success or failure alike. rescue_path names the file for both
// rescue_text and rescue_notice, so the two agree.
constexpr const char* kRescueSuffix = ".save";
constexpr const char* kUnnamedRescue = "kobri.save";
constexpr int kMoreRescueNames = 9;  // NAME.save.1 .. NAME.save.9 when NAME.save exists

const char* signal_name(int signo) { return signo == SIGHUP ? "hangup" : "terminated"; }

}  // namespace

std::string rescue_path(const char* dos_name) {
    if (dos_name == nullptr || *dos_name == '\0') return kUnnamedRescue;
    return host_path(dos_name) + kRescueSuffix;
}

std::string rescue_text(int signo) {
    if (!text_modified()) return {};
    std::string base = rescue_path(settings.file_name);
    std::string path;
    int fd = -1, err = 0;
    // Only EEXIST moves on to the next name: with NAME.save and NAME.save.1 present, n = 2 creates
    // NAME.save.2. Another error ends the loop, and path keeps the name that failed for the
    // message.
    for (int n = 0; n <= kMoreRescueNames && fd < 0; ++n) {
        path = n == 0 ? base : base + "." + std::to_string(n);
        // O_EXCL: never over a file that is there, nor through a link.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        err = errno;
        if (fd < 0 && err != EEXIST) break;
    }
    std::string head = std::string("kobri: ") + signal_name(signo) + ": ";
    if (fd < 0)
        return head + "the modified text could not be written to " + path + ": " +
               std::strerror(err);
    FILE* fp = fdopen(fd, "wb");
    // The order matters: fflush hands the stdio buffer to the kernel before fsync forces it to
    // disk.
    bool ok = fp != nullptr &&
              write_text_to(fp, settings.file_code, settings.line_end, settings.file_bom, {},
                            !settings.file_open_end) &&
              std::fflush(fp) == 0 && fsync(fd) == 0;
    err = errno;
    // After a successful fdopen the stream owns fd, so fclose closes both; otherwise fd is closed
    // directly.
    if (fp != nullptr)
        ok = std::fclose(fp) == 0 && ok;
    else
        close(fd);
    if (!ok)
        return head + "the modified text could not be written whole to " + path + ": " +
               std::strerror(err != 0 ? err : EIO);
    return head + "the modified text was written to " + path;
}

std::string rescue_notice(const char* dos_name) {
    if (dos_name == nullptr || *dos_name == '\0') return {};
    std::string path = rescue_path(dos_name);
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present, just as it does for
    // O_EXCL.
    if (lstat(path.c_str(), &st) != 0) return {};
    return path + " exists: the text of a session ended by a signal";
}

void rescue_install() { bgi_set_rescue_handler(rescue_text); }
