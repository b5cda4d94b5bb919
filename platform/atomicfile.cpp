#include "atomicfile.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Links followed before a name is given up as a loop, as the kernel does.
constexpr int kMaxLinks = 40;
// The temporary names are short, so that they fit beside a name of NAME_MAX
// bytes; mkstemps fills the six X and keeps the suffix.
constexpr const char kTempName[] = ".kXXXXXX.tmp";
constexpr const char kBackupName[] = ".kXXXXXX.bak";
constexpr int kTempSuffix = 4;  // ".tmp" and ".bak"
// Bytes moved per read while copying a file in place: big enough that the
// system calls cost nothing beside the copying.
constexpr size_t kCopyBlock = size_t(1) << 16;
// The permission bits a file keeps, set-user-ID, set-group-ID and sticky too.
constexpr mode_t kModeBits = 07777;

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

std::string temp_dir() {
    const char* t = std::getenv("TMPDIR");
    return t != nullptr && *t != '\0' ? t : "/tmp";
}

// Makes a new file from pattern in dir; its descriptor, or -1 with errno.
int make_temp(const std::string& dir, const char* pattern, std::string* name) {
    std::string n = dir + "/" + pattern;
    int fd = mkstemps(n.data(), kTempSuffix);
    if (fd >= 0) *name = n;
    return fd;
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
        if (n <= 0) return p;
        std::string link(buf, size_t(n));
        p = link[0] == '/' ? link : dir_of(p) + "/" + link;
    }
    errno = ELOOP;
    return std::string();
}

// Writes all n bytes at offset off; 0, or the errno of the failure.
int write_all(int fd, const char* p, size_t n, off_t off) {
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : EIO;
        p += w;
        n -= size_t(w);
        off += w;
    }
    return 0;
}

// Makes the contents of to those of from (both read from their start), cut
// to that length and synced; 0, or the errno of the failure.
int copy_over(int from, int to) {
    std::vector<char> buf(kCopyBlock);
    off_t off = 0;
    for (;;) {
        ssize_t r = pread(from, buf.data(), buf.size(), off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) break;
        if (int e = write_all(to, buf.data(), size_t(r), off)) return e;
        off += r;
    }
    if (ftruncate(to, off) != 0 || fsync(to) != 0) return errno;
    return 0;
}

// Gives the new file new_fd (named new_path) the owner, group, ACL, extended
// attributes and mode of the old file old_path (whose status is old); false
// when any of them did not take.
bool keep_attributes(const std::string& old_path, const struct stat& old, int new_fd,
                     const std::string& new_path) {
    // The owner first: changing it clears the set-user-ID bit.
    if (fchown(new_fd, old.st_uid, old.st_gid) != 0) return false;
    if (perm_copy_file(old_path.c_str(), new_path.c_str(), nullptr) != 0) return false;
    if (attr_copy_file(old_path.c_str(), new_path.c_str(), nullptr, nullptr) != 0) return false;
    if (fchmod(new_fd, old.st_mode & kModeBits) != 0) return false;
    struct stat now;
    return fstat(new_fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & kModeBits) == (old.st_mode & kModeBits);
}

void drop_temp(AtomicFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
    if (!f.temp.empty()) unlink(f.temp.c_str());
    f.temp.clear();
}

// Puts the collected contents into the old file itself, after a synced
// copy of it was made; 0, or the errno of the failure (and *reason names the
// copy when the old contents could not be put back).
int commit_in_place(AtomicFile& f, std::string* reason) {
    int tfd = open(f.target.c_str(), O_RDWR | O_CLOEXEC);
    if (tfd < 0) return errno;
    int bfd = make_temp(dir_of(f.target), kBackupName, &f.backup);
    if (bfd < 0 && (errno == EACCES || errno == EPERM))
        bfd = make_temp(temp_dir(), kBackupName, &f.backup);
    if (bfd < 0) {
        int e = errno;
        close(tfd);
        return e;
    }
    int err = copy_over(tfd, bfd);
    if (err == 0) {
        err = copy_over(fileno(f.fp), tfd);
        if (err != 0 && copy_over(bfd, tfd) != 0) {
            if (reason != nullptr)
                *reason =
                    std::string(std::strerror(err)) + "; the old contents are kept in " + f.backup;
            f.err = err;
            close(bfd);
            close(tfd);
            return -1;
        }
    }
    close(bfd);
    close(tfd);
    unlink(f.backup.c_str());
    f.backup.clear();
    return err;
}

}  // namespace

bool atomic_open(AtomicFile& f, const std::string& path, std::string* reason) {
    f = AtomicFile{};
    if (path.empty()) return fail(f, reason, ENOENT);
    std::string target = resolve_links(path);
    if (target.empty()) return fail(f, reason, errno);
    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(f, reason, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            fail(f, reason, EINVAL);
            if (reason != nullptr) *reason = "not a regular file";
            return false;
        }
        if (access(target.c_str(), W_OK) != 0) return fail(f, reason, errno);
        f.mode = st.st_mode & kModeBits;
        f.in_place = st.st_nlink > 1;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        f.mode = 0666 & ~mask;
    }
    int fd = -1;
    if (!f.in_place) {
        fd = make_temp(dir_of(target), kTempName, &f.temp);
        if (fd < 0 && !(exists && (errno == EACCES || errno == EPERM)))
            return fail(f, reason, errno);
        f.in_place = fd < 0;
        bool kept =
            fd >= 0 && (exists ? keep_attributes(target, st, fd, f.temp) : fchmod(fd, f.mode) == 0);
        if (fd >= 0 && !kept) {
            int e = errno;
            close(fd);
            unlink(f.temp.c_str());
            f.temp.clear();
            fd = -1;
            if (!exists) return fail(f, reason, e);
            f.in_place = true;
        }
    }
    if (f.in_place) {
        // The old file is overwritten at the commit, so it must open for that
        // now; the new contents wait in a private file meanwhile.
        int tfd = open(target.c_str(), O_RDWR | O_CLOEXEC);
        if (tfd < 0) return fail(f, reason, errno);
        close(tfd);
        fd = make_temp(temp_dir(), kTempName, &f.temp);
        if (fd < 0) return fail(f, reason, errno);
    }
    f.fp = fdopen(fd, "w+b");
    if (f.fp == nullptr) {
        int e = errno;
        close(fd);
        unlink(f.temp.c_str());
        f.temp.clear();
        return fail(f, reason, e);
    }
    f.target = target;
    return true;
}

namespace {

// The new name is durable only once its directory is; a file system that
// cannot sync a directory has nothing to lose here.
void sync_dir(const std::string& dir) {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// Flushes the stream; 0, or the errno of the failure (or of an earlier one).
int flush_new(AtomicFile& f) {
    if (std::fflush(f.fp) != 0 || std::ferror(f.fp)) return errno != 0 ? errno : EIO;
    return 0;
}

// Gives a flushed temporary file its set-user-ID and set-group-ID bits back
// and syncs it; 0, or the errno of the failure.
int sync_temp(AtomicFile& f) {
    int fd = fileno(f.fp);
    if ((f.mode & (S_ISUID | S_ISGID)) != 0 && fchmod(fd, f.mode) != 0) return errno;
    if (fsync(fd) != 0) return errno;
    return 0;
}

// atomic_commit up to the sync of the directory, which *renamed tells the
// caller to do; synced tells that the temporary file was flushed and synced
// already.
bool commit_file(AtomicFile& f, std::string* reason, bool synced, bool* renamed) {
    *renamed = false;
    if (f.fp == nullptr) {
        drop_temp(f);
        return fail(f, reason, f.err != 0 ? f.err : EBADF);
    }
    int err = f.err;
    if (err == 0 && !synced) err = flush_new(f);
    if (f.in_place) {
        if (err == 0) err = commit_in_place(f, reason);
        drop_temp(f);
        if (err < 0) return false;  // commit_in_place gave the reason
        if (err != 0) return fail(f, reason, err);
        return true;
    }
    if (err == 0 && !synced) err = sync_temp(f);
    int closed = std::fclose(f.fp);
    f.fp = nullptr;
    if (err == 0 && closed != 0) err = errno;
    if (err == 0 && std::rename(f.temp.c_str(), f.target.c_str()) != 0) err = errno;
    if (err != 0) {
        drop_temp(f);
        return fail(f, reason, err);
    }
    f.temp.clear();
    *renamed = true;
    return true;
}

}  // namespace

bool atomic_commit(AtomicFile& f, std::string* reason) {
    bool renamed = false;
    if (!commit_file(f, reason, false, &renamed)) return false;
    if (renamed) sync_dir(dir_of(f.target));
    return true;
}

size_t atomic_commit_all(AtomicFile* const* files, size_t n, std::string* reason) {
    // The files up to the first one that will fail are flushed and their
    // write-back started before any of them is synced, and all of them are
    // synced before the first rename: the disk writes them at once, and the
    // syncs after the first find little left to do.  A file rewritten in
    // place is copied and synced at its turn.
    std::vector<char> synced(n, 0);
    size_t ready = 0;
    for (; ready < n && files[ready]->fp != nullptr && files[ready]->err == 0; ++ready) {
        AtomicFile& f = *files[ready];
        if (f.in_place) continue;
        f.err = flush_new(f);
        if (f.err != 0) break;
        sync_file_range(fileno(f.fp), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (size_t k = 0; k < ready; ++k) {
        AtomicFile& f = *files[k];
        if (f.in_place) continue;
        f.err = sync_temp(f);
        synced[k] = f.err == 0;
    }
    std::vector<std::string> dirs;  // of the files renamed, each once
    size_t done = 0;
    for (; done < n; ++done) {
        bool renamed = false;
        if (!commit_file(*files[done], reason, synced[done] != 0, &renamed)) break;
        std::string dir = dir_of(files[done]->target);
        if (renamed && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    }
    for (size_t k = done + 1; k < n; ++k) atomic_abort(*files[k]);
    for (const std::string& dir : dirs) sync_dir(dir);
    return done;
}

void atomic_abort(AtomicFile& f) { drop_temp(f); }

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
