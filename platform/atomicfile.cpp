#include "atomicfile.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The temporary names are short, so that they fit beside a name of NAME_MAX
// bytes; the six X are filled at random and the suffix is kept.
constexpr const char kTempName[] = ".kXXXXXX.tmp";
constexpr const char kBackupName[] = ".kXXXXXX.bak";
// Names tried before a directory is given up as holding no free one.
constexpr int kTempTries = 100;
// Bytes moved per read while copying a file in place: big enough that the
// system calls cost nothing beside the copying.
constexpr size_t kCopyBlock = size_t(1) << 16;
// The permission bits a file keeps, set-user-ID, set-group-ID and sticky too.
constexpr mode_t kModeBits = 07777;
// The coarsest modification-time tick of a file system we write on (FAT's
// two seconds): a file changed less than this before its stamp was taken
// could change again without a new time, so its contents are hashed.
constexpr time_t kCoarseTick = 2;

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

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temp_dir() {
    const char* t = std::getenv("TMPDIR");
    return t != nullptr && *t != '\0' ? t : "/tmp";
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Makes a new file from pattern in the directory dfd (AT_FDCWD with dir a
// path) with the permission bits perm; its descriptor, or -1 with errno.
// *name gets the name in that directory.
int make_temp_at(int dfd, const char* pattern, mode_t perm, std::string* name) {
    static std::mt19937_64 rng(std::random_device{}() ^ uint64_t(getpid()));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < kTempTries; ++tries) {
        std::string n = pattern;
        for (char& c : n)
            if (c == 'X') c = kChars[rng() % (sizeof kChars - 1)];
        int fd = openat(dfd, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perm);
        if (fd >= 0) {
            *name = n;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// A temporary file in the directory named dir (the path to show is dir/name).
int make_temp(const std::string& dir, const char* pattern, std::string* path) {
    int dfd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return -1;
    std::string name;
    int fd = make_temp_at(dfd, pattern, 0600, &name);
    int e = errno;
    close(dfd);
    errno = e;
    if (fd >= 0) *path = dir + "/" + name;
    return fd;
}

// Opens the directory named dir for the renames and the syncs: for reading
// when it lets us, else only as a place.
int open_dir(const std::string& dir) {
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 && errno == EACCES) dfd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return dfd;
}

// The directory that holds the open file fd, found from the file itself
// (the kernel's name of it in /proc/self/fd) and checked to hold that very
// file under *name; -1 when there is none (the file has no name left, or
// /proc is not there).
int dir_holding(int fd, const struct stat& st, std::string* dir, std::string* name) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    ssize_t n = readlink(proc, buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/') return -1;
    std::string path(buf, size_t(n));
    int dfd = open_dir(dir_of(path));
    if (dfd < 0) return -1;
    std::string base = base_of(path);
    struct stat in;
    if (fstatat(dfd, base.c_str(), &in, AT_SYMLINK_NOFOLLOW) != 0 || in.st_dev != st.st_dev ||
        in.st_ino != st.st_ino) {
        close(dfd);
        return -1;
    }
    *dir = dir_of(path);
    *name = base;
    return dfd;
}

// True when name in dfd is still the file of f.old_dev and f.old_ino.
bool still_there(const AtomicFile& f) {
    struct stat in;
    return fstatat(f.dir_fd, f.name.c_str(), &in, AT_SYMLINK_NOFOLLOW) == 0 &&
           in.st_dev == f.old_dev && in.st_ino == f.old_ino;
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

// Gives the new file new_fd the owner, group, ACL, extended attributes and
// mode of the old file old_fd (whose status is old); false when any of them
// did not take.  The names are for messages of the libraries only.
bool keep_attributes(const std::string& old_name, int old_fd, const struct stat& old, int new_fd,
                     const std::string& new_name) {
    // The owner first: changing it clears the set-user-ID bit.
    if (fchown(new_fd, old.st_uid, old.st_gid) != 0) return false;
    if (perm_copy_fd(old_name.c_str(), old_fd, new_name.c_str(), new_fd, nullptr) != 0)
        return false;
    if (attr_copy_fd(old_name.c_str(), old_fd, new_name.c_str(), new_fd, nullptr, nullptr) != 0)
        return false;
    if (fchmod(new_fd, old.st_mode & kModeBits) != 0) return false;
    struct stat now;
    return fstat(new_fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & kModeBits) == (old.st_mode & kModeBits);
}

// Removes the temporary file (by its name in the directory, or by its path
// for one in $TMPDIR).
void unlink_temp(AtomicFile& f) {
    if (!f.temp_name.empty() && f.dir_fd >= 0)
        unlinkat(f.dir_fd, f.temp_name.c_str(), 0);
    else if (!f.temp.empty())
        unlink(f.temp.c_str());
    f.temp.clear();
    f.temp_name.clear();
}

// Closes everything the write holds; an empty file this write made through a
// dangling link goes again.
void release(AtomicFile& f) {
    if (f.created && f.old_fd >= 0 && f.dir_fd >= 0) {
        struct stat st;
        if (fstat(f.old_fd, &st) == 0 && st.st_size == 0 && still_there(f))
            unlinkat(f.dir_fd, f.name.c_str(), 0);
    }
    f.created = false;
    close_fd(f.old_fd);
    close_fd(f.dir_fd);
    // The choices made for this write end with it.
    f.must_be_new = false;
    f.want_stamp = false;
    f.over_link = false;
}

void drop_temp(AtomicFile& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
    unlink_temp(f);
}

// Puts the collected contents into the old file itself, after a synced
// copy of it was made; 0, or the errno of the failure (and *reason names the
// copy when the old contents could not be put back).
int commit_in_place(AtomicFile& f, std::string* reason) {
    int bdir = f.dir_fd;
    std::string bname;
    int bfd = -1;
    if (bdir >= 0) {
        bfd = make_temp_at(bdir, kBackupName, 0600, &bname);
        if (bfd >= 0) f.backup = f.dir_path + "/" + bname;
    }
    if (bfd < 0 && (bdir < 0 || errno == EACCES || errno == EPERM || errno == EROFS)) {
        bdir = -1;
        bfd = make_temp(temp_dir(), kBackupName, &f.backup);
        if (bfd < 0) {
            f.temp_dir_failed = true;
            return errno;
        }
    }
    if (bfd < 0) return errno;
    int err = copy_over(f.old_fd, bfd);
    if (err == 0) {
        err = copy_over(fileno(f.fp), f.old_fd);
        if (err != 0 && copy_over(bfd, f.old_fd) != 0) {
            if (reason != nullptr)
                *reason =
                    std::string(std::strerror(err)) + "; the old contents are kept in " + f.backup;
            f.err = err;
            close(bfd);
            return -1;
        }
    }
    close(bfd);
    if (bdir >= 0)
        unlinkat(bdir, bname.c_str(), 0);
    else
        unlink(f.backup.c_str());
    f.backup.clear();
    return err;
}

// The failure to make the temporary file in $TMPDIR, named by the directory.
bool fail_temp_dir(AtomicFile& f, std::string* reason, int err) {
    fail(f, reason, err);
    f.temp_dir_failed = true;
    if (reason != nullptr) *reason = temp_dir() + " (TMPDIR): " + std::strerror(f.err);
    return false;
}

// The stream the contents are written through, on the new file fd; on
// failure the new file is gone and the target released.
bool open_stream(AtomicFile& f, int fd, std::string* reason) {
    f.fp = fdopen(fd, "w+b");
    if (f.fp == nullptr) {
        int e = errno;
        close(fd);
        unlink_temp(f);
        release(f);
        return fail(f, reason, e);
    }
    return true;
}

// atomic_open of a name under which there is no file.
bool open_new(AtomicFile& f, const std::string& path, std::string* reason) {
    f.dir_path = dir_of(path);
    f.name = base_of(path);
    f.dir_fd = open_dir(f.dir_path);
    if (f.dir_fd < 0) return fail(f, reason, errno);
    // Made with the bits a new file gets (the umask and the directory's
    // default ACL apply), so the new file is as any other made there.
    int fd = make_temp_at(f.dir_fd, kTempName, 0666, &f.temp_name);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        int e = errno;
        if (fd >= 0) close(fd);
        unlink_temp(f);
        release(f);
        return fail(f, reason, e);
    }
    f.temp = f.dir_path + "/" + f.temp_name;
    f.mode = st.st_mode & kModeBits;
    return open_stream(f, fd, reason);
}

}  // namespace

bool atomic_open(AtomicFile& f, const std::string& path, std::string* reason) {
    const bool must_be_new = f.must_be_new, want_stamp = f.want_stamp, over_link = f.over_link;
    f = AtomicFile{};
    f.must_be_new = must_be_new;
    f.want_stamp = want_stamp;
    if (path.empty()) return fail(f, reason, ENOENT);
    f.target = path;
    struct stat lst;
    if (over_link && lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        f.over_link = true;
        return open_new(f, path, reason);
    }
    // The name is opened as given: the kernel follows its links and applies
    // its rules to them.
    int wfd = -1;
    struct stat st {};
    int pfd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (pfd < 0) {
        if (errno != ENOENT) return fail(f, reason, errno);
        struct stat lst;
        if (lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
            return open_new(f, path, reason);
        if (must_be_new) return fail(f, reason, EEXIST);
        // A dangling link: the file it names is made through the link.
        wfd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (wfd < 0) return fail(f, reason, errno);
        f.created = true;
    } else {
        int e = fstat(pfd, &st) == 0 ? 0 : errno;
        close(pfd);
        if (e != 0) return fail(f, reason, e);
        if (must_be_new) return fail(f, reason, EEXIST);
        if (S_ISDIR(st.st_mode)) return fail(f, reason, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            fail(f, reason, EINVAL);
            if (reason != nullptr) *reason = "not a regular file";
            return false;
        }
        if ((st.st_mode & 0222) == 0) {
            fail(f, reason, EACCES);
            if (reason != nullptr) *reason = "Permission denied (read-only)";
            return false;
        }
        // O_CREAT, so that the kernel's rule for files of others in sticky
        // directories (fs.protected_regular) applies.
        wfd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (wfd < 0) return fail(f, reason, errno);
    }
    f.old_fd = wfd;
    struct stat ws;
    if (fstat(wfd, &ws) != 0) {
        int e = errno;
        release(f);
        return fail(f, reason, e);
    }
    if (!S_ISREG(ws.st_mode) ||
        (!f.created && (ws.st_dev != st.st_dev || ws.st_ino != st.st_ino))) {
        release(f);
        fail(f, reason, EAGAIN);
        if (reason != nullptr) *reason = "it was replaced while it was opened; try again";
        return false;
    }
    int flags = fcntl(wfd, F_GETFL);
    if (flags < 0 || fcntl(wfd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int e = errno;
        release(f);
        return fail(f, reason, e);
    }
    f.old_dev = ws.st_dev;
    f.old_ino = ws.st_ino;
    f.mode = ws.st_mode & kModeBits;
    f.dir_fd = dir_holding(wfd, ws, &f.dir_path, &f.name);
    f.in_place = ws.st_nlink > 1 || f.dir_fd < 0;
    int fd = -1;
    if (!f.in_place) {
        fd = make_temp_at(f.dir_fd, kTempName, 0600, &f.temp_name);
        if (fd < 0 && errno != EACCES && errno != EPERM) {
            int e = errno;
            release(f);
            return fail(f, reason, e);
        }
        if (fd >= 0) f.temp = f.dir_path + "/" + f.temp_name;
        if (fd >= 0 && !keep_attributes(f.target, wfd, ws, fd, f.temp)) {
            close(fd);
            fd = -1;
            unlink_temp(f);
        }
        f.in_place = fd < 0;
    }
    if (f.in_place) {
        // The old file is overwritten at the commit; the new contents wait
        // in a private file meanwhile.
        fd = make_temp(temp_dir(), kTempName, &f.temp);
        if (fd < 0) {
            int e = errno;
            release(f);
            return fail_temp_dir(f, reason, e);
        }
    }
    return open_stream(f, fd, reason);
}

bool atomic_changed_since(const AtomicFile& f, const FileStamp& was) {
    // The empty file this open made through a dangling link was not there.
    return stamp_changed(was, f.created ? -1 : f.old_fd);
}

namespace {

// The new name is durable only once its directory is; a file system that
// cannot sync a directory (or a directory open only as a place) has nothing
// to lose here.
void sync_dir(int dfd) {
    if (dfd >= 0) fsync(dfd);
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

// Puts the synced temporary file under the final name: over the old file
// only while the name still holds it, and for a new file only while the
// name holds none.  0, or the errno with *reason set.
int put_under_name(AtomicFile& f, std::string* reason) {
    const char* from = f.temp_name.c_str();
    const char* to = f.name.c_str();
    if (f.old_fd >= 0) {
        if (!still_there(f)) {
            if (reason != nullptr) *reason = "another file was put under its name meanwhile";
            return EAGAIN;
        }
        return renameat(f.dir_fd, from, f.dir_fd, to) == 0 ? 0 : errno;
    }
    if (f.over_link) return renameat(f.dir_fd, from, f.dir_fd, to) == 0 ? 0 : errno;
    int r = renameat2(f.dir_fd, from, f.dir_fd, to, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a new link fails
        // where a name exists as well.
        r = linkat(f.dir_fd, from, f.dir_fd, to, 0);
        if (r == 0) unlinkat(f.dir_fd, from, 0);
    }
    if (r != 0) {
        int e = errno;
        if (e == EEXIST && reason != nullptr)
            *reason = std::string(std::strerror(e)) + " (another program made it meanwhile)";
        return e;
    }
    return 0;
}

// atomic_commit up to the sync of the directory, which *renamed tells the
// caller to do (the directory stays open in f.dir_fd for it); synced tells
// that the temporary file was flushed and synced already.
bool commit_file(AtomicFile& f, std::string* reason, bool synced, bool* renamed) {
    *renamed = false;
    if (f.fp == nullptr) {
        drop_temp(f);
        release(f);
        return fail(f, reason, f.err != 0 ? f.err : EBADF);
    }
    int err = f.err;
    if (err == 0 && !synced) err = flush_new(f);
    if (f.in_place) {
        if (err == 0) err = commit_in_place(f, reason);
        if (err == 0 && f.want_stamp) f.stamp = stamp_of(f.old_fd);
        if (err == 0) f.created = false;
        drop_temp(f);
        release(f);
        if (err < 0) return false;  // commit_in_place gave the reason
        if (err != 0 && f.temp_dir_failed) return fail_temp_dir(f, reason, err);
        if (err != 0) return fail(f, reason, err);
        return true;
    }
    if (err == 0 && !synced) err = sync_temp(f);
    if (err == 0 && f.want_stamp) f.stamp = stamp_of(fileno(f.fp));
    int closed = std::fclose(f.fp);
    f.fp = nullptr;
    if (err == 0 && closed != 0) err = errno;
    std::string why;
    if (err == 0) err = put_under_name(f, &why);
    if (err != 0) {
        unlink_temp(f);
        release(f);
        fail(f, reason, err);
        if (!why.empty() && reason != nullptr) *reason = why;
        return false;
    }
    f.temp.clear();
    f.temp_name.clear();
    f.created = false;
    close_fd(f.old_fd);
    *renamed = true;
    return true;
}

}  // namespace

bool atomic_commit(AtomicFile& f, std::string* reason) {
    bool renamed = false;
    if (!commit_file(f, reason, false, &renamed)) return false;
    if (renamed) sync_dir(f.dir_fd);
    release(f);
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
    // The directories of the files renamed, each once, kept open for the sync.
    struct Dir {
        dev_t dev;
        ino_t ino;
        int fd;
    };
    std::vector<Dir> dirs;
    size_t done = 0;
    for (; done < n; ++done) {
        AtomicFile& f = *files[done];
        bool renamed = false;
        if (!commit_file(f, reason, synced[done] != 0, &renamed)) break;
        struct stat ds;
        if (renamed && fstat(f.dir_fd, &ds) == 0 &&
            std::none_of(dirs.begin(), dirs.end(),
                         [&](const Dir& d) { return d.dev == ds.st_dev && d.ino == ds.st_ino; })) {
            dirs.push_back(Dir{ds.st_dev, ds.st_ino, f.dir_fd});
            f.dir_fd = -1;
        }
        release(f);
    }
    for (size_t k = done + 1; k < n; ++k) atomic_abort(*files[k]);
    for (Dir& d : dirs) {
        sync_dir(d.fd);
        close(d.fd);
    }
    return done;
}

void atomic_abort(AtomicFile& f) {
    drop_temp(f);
    release(f);
}

bool atomic_write_file(const std::string& path, std::string_view bytes, std::string* reason) {
    AtomicFile f;
    if (!atomic_open(f, path, reason)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.fp) != bytes.size()) f.err = errno;
    return atomic_commit(f, reason);
}

bool atomic_write_new(const std::string& path, std::string_view bytes, std::string* reason) {
    AtomicFile f;
    f.must_be_new = true;
    if (!atomic_open(f, path, reason)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.fp) != bytes.size()) f.err = errno;
    return atomic_commit(f, reason);
}

namespace {

// Reads the whole open file fd from its start into *bytes; 0 or the errno.
int read_all(int fd, std::string* bytes) {
    bytes->clear();
    std::vector<char> buf(kCopyBlock);
    off_t off = 0;
    for (;;) {
        ssize_t r = pread(fd, buf.data(), buf.size(), off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return 0;
        bytes->append(buf.data(), size_t(r));
        off += r;
    }
}

// The lock that makes the updates of the files of one directory take turns:
// an exclusive flock on the directory, held while the descriptor is open.
struct DirLock {
    int fd = -1;
    explicit DirLock(const std::string& dir) {
        fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;  // no lock where the directory cannot be read
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DirLock() { close_fd(fd); }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
};

}  // namespace

bool atomic_update_file(const std::string& path,
                        const std::function<bool(std::string& bytes)>& change,
                        std::string* reason) {
    DirLock lock(dir_of(path));
    AtomicFile f;
    if (!atomic_open(f, path, reason)) return false;
    std::string bytes;
    if (f.old_fd >= 0) {
        if (int e = read_all(f.old_fd, &bytes)) {
            atomic_abort(f);
            set_reason(reason, e);
            return false;
        }
    }
    if (!change(bytes)) {
        atomic_abort(f);
        return true;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.fp) != bytes.size()) f.err = errno;
    return atomic_commit(f, reason);
}

bool atomic_update_own(const std::string& path,
                       const std::function<bool(std::string& bytes)>& change, std::string* reason) {
    // A link to a file that nobody may write (the shared data is 0444) or
    // that this process may not write: root's changes are kept out of the
    // shared data as well.
    struct stat lst, target;
    const bool shared = lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
                        stat(path.c_str(), &target) == 0 &&
                        ((target.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0);
    if (!shared) return atomic_update_file(path, change, reason);
    const std::string dir = dir_of(path);
    DirLock lock(dir);
    // The shared file is read through the link, as the kernel's link rules
    // allow; the copy is made in the link's own directory, under its name.
    int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        set_reason(reason, errno);
        return false;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        if (reason != nullptr) *reason = "not a regular file";
        return false;
    }
    std::string bytes;
    int e = read_all(in, &bytes);
    close(in);
    if (e != 0) {
        set_reason(reason, e);
        return false;
    }
    if (!change(bytes)) return true;
    // The copy is a new file of this process's in the link's directory,
    // which takes the link's place.
    AtomicFile f;
    f.over_link = true;
    if (!atomic_open(f, path, reason)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.fp) != bytes.size()) f.err = errno;
    return atomic_commit(f, reason);
}

namespace {

// xxHash of the whole open file fd; false when it could not be read.
bool hash_file(int fd, uint64_t* hash) {
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr) return false;
    XXH3_64bits_reset(state);
    std::vector<char> buf(kCopyBlock);
    off_t off = 0;
    bool ok = true;
    for (;;) {
        ssize_t r = pread(fd, buf.data(), buf.size(), off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        XXH3_64bits_update(state, buf.data(), size_t(r));
        off += r;
    }
    *hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return ok;
}

}  // namespace

FileStamp stamp_of(int fd) {
    FileStamp s;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec <= kCoarseTick) s.hashed = hash_file(fd, &s.hash);
    return s;
}

bool stamp_changed(const FileStamp& was, int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return was.exists;
    if (!was.exists) return true;
    if (st.st_dev != was.dev || st.st_ino != was.ino || st.st_size != was.size ||
        st.st_mtim.tv_sec != was.mtime.tv_sec || st.st_mtim.tv_nsec != was.mtime.tv_nsec)
        return true;
    if (!was.hashed) return false;
    uint64_t h = 0;
    return !hash_file(fd, &h) || h != was.hash;
}

bool read_regular(const std::string& path, std::string* bytes, std::string* reason,
                  FileStamp* stamp) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_reason(reason, errno);
        return false;
    }
    struct stat st;
    int e = fstat(fd, &st) == 0 ? 0 : errno;
    if (e == 0 && !S_ISREG(st.st_mode)) {
        if (reason != nullptr) *reason = "not a regular file";
        close(fd);
        return false;
    }
    if (e == 0) e = read_all(fd, bytes);
    if (e == 0 && stamp != nullptr) *stamp = stamp_of(fd);
    close(fd);
    if (e != 0) set_reason(reason, e);
    return e == 0;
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
