// The suite's one writer of whole files.  A file is written under a
// temporary name beside its final name and put in place only after every
// byte was written, flushed and synced, so no program leaves a truncated or
// half-written file under the final name.  A save keeps what the old file
// was: mode, owner and group, ACLs and extended attributes, hard links, and
// a symbolic link stays a link (a dangling one gets its target created).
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
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

struct AtomicFile {
    FILE* fp = nullptr;     // the stream to write the new contents to ("w+b")
    std::string target;     // the name that receives the contents (links resolved)
    std::string temp;       // the temporary file that collects the contents
    bool in_place = false;  // the old file is rewritten in place after a backup copy
    std::string backup;     // the complete copy of the old file during an in-place commit;
                            // kept (and named in the reason) when it could not be put back
    int err = 0;            // first errno seen on fp (a caller whose write fails sets it), and
                            // after a failed open or commit the errno of that failure
    unsigned mode = 0;      // the permission bits the new contents get; a write may clear the
                            // set-user-ID bit, so the commit sets them again
};

// Starts a write of path.  False, with the system's reason in *reason
// ("Permission denied"), when the file cannot be written: a directory or
// other non-regular file, a file without write permission, or a directory
// where no file can be made.
bool atomic_open(AtomicFile& f, const std::string& path, std::string* reason);
// Flushes, syncs and puts the new contents under the final name; false with
// the reason when any step (or an earlier write on fp) failed, and then the
// old file is as it was and no temporary file is left.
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
// Drops the new contents; the old file is as it was.
void atomic_abort(AtomicFile& f);
// Writes bytes as the whole new contents of path.
bool atomic_write_file(const std::string& path, std::string_view bytes, std::string* reason);

// Opens path for reading only when it is a regular file: a FIFO or a device
// is refused without blocking (reason "not a regular file").  nullptr with
// the reason otherwise.  mode is a reading mode ("rb"); the file is opened
// read-only, so a mode that writes fails with "Invalid argument".
FILE* open_regular(const std::string& path, const char* mode, std::string* reason);
