#include "atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Links followed before a name is given up as a loop, as the kernel does.
constexpr int kMaxLinks = 40;
// The temporary name: short, so that it fits beside a name of NAME_MAX bytes.
constexpr const char kTempName[] = ".kXXXXXX.tmp";
constexpr int kTempSuffix = 4;  // ".tmp" after the six X of mkstemps

void set_reason(std::string* reason, int err) {
    if (reason != nullptr) *reason = std::strerror(err != 0 ? err : EIO);
}

// Ends a failed step: the reason, and the error number in f.err for callers
// that pass it on as errno.
bool fail(AtomicFile& f, std::string* reason, int err) {
    f.err = err != 0 ? err : EIO;
    set_reason(reason, f.err);
    return false;
}

std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The name that receives the contents of path: symbolic links are followed to
// the file they name, even when that file does not exist yet (a relative link
// is read against the directory of the link).  Empty with errno on a loop.
std::string resolve_links(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[PATH_MAX];
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) return p;
        std::string link(buf, size_t(n));
        if (link.empty()) return p;
        if (link[0] == '/')
            p = link;
        else
            p = dir_of(p) + "/" + link;
    }
    errno = ELOOP;
    return std::string();
}

void close_quietly(AtomicFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
    if (!f.temp.empty()) unlink(f.temp.c_str());
    f.temp.clear();
}

}  // namespace

bool atomic_open(AtomicFile& f, const std::string& path, std::string* reason) {
    f = AtomicFile{};
    if (path.empty()) return fail(f, reason, ENOENT);
    std::string target = resolve_links(path);
    if (target.empty()) return fail(f, reason, errno);
    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    mode_t mode;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(f, reason, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            fail(f, reason, EINVAL);
            if (reason != nullptr) *reason = "not a regular file";
            return false;
        }
        if (access(target.c_str(), W_OK) != 0) return fail(f, reason, errno);
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = dir_of(target) + "/" + kTempName;
    int fd = mkstemps(temp.data(), kTempSuffix);
    if (fd < 0) return fail(f, reason, errno);
    if (fchmod(fd, mode) != 0 || (f.fp = fdopen(fd, "w+b")) == nullptr) {
        int e = errno;
        close(fd);
        unlink(temp.c_str());
        return fail(f, reason, e);
    }
    f.target = target;
    f.temp = temp;
    return true;
}

bool atomic_commit(AtomicFile& f, std::string* reason) {
    if (f.fp == nullptr) {
        atomic_abort(f);
        return fail(f, reason, f.err != 0 ? f.err : EBADF);
    }
    int err = f.err;
    if (err == 0 && (std::fflush(f.fp) != 0 || std::ferror(f.fp))) err = errno != 0 ? errno : EIO;
    if (err == 0 && fsync(fileno(f.fp)) != 0) err = errno;
    int closed = std::fclose(f.fp);
    f.fp = nullptr;
    if (err == 0 && closed != 0) err = errno;
    if (err == 0 && std::rename(f.temp.c_str(), f.target.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(f.temp.c_str());
        f.temp.clear();
        return fail(f, reason, err);
    }
    f.temp.clear();
    // The new name is durable only once its directory is; a file system that
    // cannot sync a directory has nothing to lose here.
    int dfd = open(dir_of(f.target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void atomic_abort(AtomicFile& f) { close_quietly(f); }

bool atomic_write_file(const std::string& path, std::string_view bytes, std::string* reason) {
    AtomicFile f;
    if (!atomic_open(f, path, reason)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.fp) != bytes.size()) f.err = errno;
    return atomic_commit(f, reason);
}

FILE* open_regular(const std::string& path, const char* mode, std::string* reason) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_reason(reason, errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        set_reason(reason, errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        if (reason != nullptr) *reason = "not a regular file";
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    FILE* fp = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) fp = fdopen(fd, mode);
    if (fp == nullptr) {
        set_reason(reason, errno);
        close(fd);
    }
    return fp;
}
