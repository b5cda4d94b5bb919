// The suite's one writer of whole files.  A file is written under a
// temporary name beside its final name and put in place only after every
// byte was written, flushed and synced, so no program leaves a truncated or
// half-written file under the final name.  A save keeps what the old file
// was: mode, owner and group, ACLs and extended attributes, hard links, and
// a symbolic link stays a link (a dangling one gets its target created).
//
// The name given is opened as it stands, links followed by the kernel, so
// its link and ownership rules apply (fs.protected_symlinks,
// fs.protected_regular): an existing file is opened for reading and writing
// with O_CREAT, and the new contents are put beside the file that open
// reached, in its own directory (found from the open file itself and checked
// to hold that very file), never beside a name computed from a link.
//
// When a rename cannot keep these (the old file has other hard links, its
// directory does not let us make the temporary file, or the new file cannot
// be given the old owner, group, mode or attributes), the old file is
// rewritten in place instead: the new contents are collected in a temporary
// file in $TMPDIR (/tmp when unset), and at the commit a complete copy of the
// old file is written and synced beside it (in $TMPDIR when its directory is
// not writable) before the old file is overwritten.  A failure while
// overwriting restores the old contents from that copy; the copy is removed
// after success and after a good restore, and kept (and named in the reason)
// only when the restore failed too.
//
// A file without any write permission bit (mode 0444) is refused for every
// user, root too, with the reason "Permission denied (read-only)".
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// What a file was when a program read or wrote it: its identity, size and
// modification time, and, when that time is too recent to tell a later
// change within the same tick of a coarse clock, a hash of its contents.
struct FileStamp {
    bool exists = false;  // false: there was no file under the name
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool hashed = false;
    uint64_t hash = 0;
};
// The stamp of the open file fd (read from its start when a hash is needed);
// a stamp that does not exist when fstat fails.
FileStamp stamp_of(int fd);
// True when the file open as fd (-1: no file) is no longer what was stamped:
// another file, another size or time, or, where was holds a hash, other
// contents.
bool stamp_changed(const FileStamp& was, int fd);

struct AtomicFile {
    FILE* fp = nullptr;     // the stream to write the new contents to ("w+b")
    std::string target;     // the name given to atomic_open
    std::string temp;       // the temporary file that collects the contents (for messages)
    bool in_place = false;  // the old file is rewritten in place after a backup copy
    std::string backup;     // the complete copy of the old file during an in-place commit;
                            // kept (and named in the reason) when it could not be put back
    int err = 0;            // first errno seen on fp (a caller whose write fails sets it), and
                            // after a failed open or commit the errno of that failure
    unsigned mode = 0;      // the permission bits the new contents get; a write may clear the
                            // set-user-ID bit, so the commit sets them again
    bool temp_dir_failed = false;  // the failure was in $TMPDIR (named in the reason)
    bool want_stamp = false;       // set before the commit (both flags end with the write):
                                   // fill stamp with the new file's
    FileStamp stamp;               // after a commit with want_stamp: the new file's
    bool must_be_new = false;      // set before atomic_open: an existing file is refused
                                   // ("File exists"), also one made meanwhile
    bool over_link = false;        // set before atomic_open: a symbolic link under the
                                   // name is not followed but replaced by the new file
    // Private to the writer: the open old file (-1 for a new one), the
    // directory that receives the new name and that name in it, the
    // temporary file's name in that directory, whether the old file was made
    // empty by this open (through a dangling link).
    int old_fd = -1;
    int dir_fd = -1;
    std::string dir_path;  // that directory's name, for messages
    std::string name;
    std::string temp_name;
    bool created = false;
    dev_t old_dev = 0;
    ino_t old_ino = 0;
};

// Starts a write of path.  False, with the system's reason in *reason
// ("Permission denied"), when the file cannot be written: a directory or
// other non-regular file, a file without write permission, or a directory
// where no file can be made.
bool atomic_open(AtomicFile& f, const std::string& path, std::string* reason);
// Flushes, syncs and puts the new contents under the final name; false with
// the reason when any step (or an earlier write on fp) failed, and then the
// old file is as it was and no temporary file is left.  A file that another
// program put under the name since atomic_open is not replaced (the reason
// says so).
bool atomic_commit(AtomicFile& f, std::string* reason);
// Commits several files, in order, as atomic_commit does, with one sync of
// each directory at the end instead of one a file.  The write-back of the
// temporary files starts together and all of them are synced before the
// first rename (a file rewritten in place is copied and synced at its turn),
// so at any moment each name holds its old or its whole new contents; the
// directory syncs after the last rename make all the new names durable
// before this returns.  Returns how many were put in place; at
// the first failure, with its reason, that file and the ones after it are
// dropped and their old files stay as they were.
size_t atomic_commit_all(AtomicFile* const* files, size_t n, std::string* reason);
// True when the file atomic_open found under the name (none for a new file)
// is no longer what was stamped (stamp_changed).
bool atomic_changed_since(const AtomicFile& f, const FileStamp& was);
// Drops the new contents; the old file is as it was.
void atomic_abort(AtomicFile& f);
// Writes bytes as the whole new contents of path.
bool atomic_write_file(const std::string& path, std::string_view bytes, std::string* reason);
// Writes bytes as a new file under path; false with "File exists" when there
// is one (or one is made meanwhile): nothing is replaced.
bool atomic_write_new(const std::string& path, std::string_view bytes, std::string* reason);

// Changes the file at path as one step among the suite's programs: while a
// lock on its directory is held (the other programs that update a file of
// that directory wait), the file's present bytes (empty when there is none)
// are read from the file the writer opened and given to change, whose result
// is written as atomic_write_file does.  change returns false to leave the
// file as it is (true is then returned).  False with the reason when the
// file could not be read or written.
bool atomic_update_file(const std::string& path,
                        const std::function<bool(std::string& bytes)>& change, std::string* reason);

// As atomic_update_file, but when path is a symbolic link to a file that
// nobody may write or this process may not (a file of the shared, read-only
// data), the changed
// bytes become a file of the caller's own that takes the link's place in
// the link's directory: the shared file stays as it is.
bool atomic_update_own(const std::string& path,
                       const std::function<bool(std::string& bytes)>& change, std::string* reason);

// Opens path for reading only when it is a regular file: a FIFO or a device
// is refused without blocking (reason "not a regular file").  nullptr with
// the reason otherwise.  mode is a reading mode ("rb"); the file is opened
// read-only, so a mode that writes fails with "Invalid argument".
FILE* open_regular(const std::string& path, const char* mode, std::string* reason);
// Reads the whole regular file at path into *bytes (guarded as open_regular
// is); false with the reason otherwise.  stamp, when given, gets the stamp
// of the file read.
bool read_regular(const std::string& path, std::string* bytes, std::string* reason,
                  FileStamp* stamp = nullptr);
