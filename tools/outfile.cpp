/*
 * Wraps the atomic writer for callers that use a plain FILE*: out_create copies its stream and
 * temporary name, the caller writes and sets failed on trouble, and a commit or out_abandon ends
 * the use and clears fp.
 */
#include "outfile.h"

#include <cerrno>
#include <vector>

bool out_create(OutFile* out, const char* final_name) {
    out->fp = nullptr;
    out->failed = false;
    out->final_name = final_name;
    out->reason.clear();
    if (!atomic_open(out->file, out->final_name, &out->reason)) {
        errno = out->file.err;
        return false;
    }
    out->fp = out->file.fp;
    out->temp_name = out->file.temp;
    return true;
}

bool out_commit(OutFile* out) {
    if (out->fp == nullptr) return false;
    // A failed write reaches the atomic writer through file.err, which must not stay 0; EIO serves
    // when errno is 0.
    if (out->failed && out->file.err == 0) out->file.err = errno != 0 ? errno : EIO;
    out->fp = nullptr;
    if (atomic_commit(out->file, &out->reason)) return true;
    errno = out->file.err;
    return false;
}

size_t out_commit_all(OutFile* const* outs, size_t n) {
    std::vector<AtomicFile*> files(n);
    size_t open = 0;
    for (; open < n && outs[open]->fp != nullptr; ++open) {
        OutFile* out = outs[open];
        if (out->failed && out->file.err == 0) out->file.err = errno != 0 ? errno : EIO;
        out->fp = nullptr;
        files[open] = &out->file;
    }
    std::string reason;
    size_t done = atomic_commit_all(files.data(), open, &reason);
    if (done < open) {
        outs[done]->reason = reason;
        errno = outs[done]->file.err;
    }
    // Files from the first unopened one on are dropped, not committed.
    for (size_t k = open; k < n; ++k) out_abandon(outs[k]);
    return done;
}

void out_abandon(OutFile* out) {
    if (out->fp != nullptr) atomic_abort(out->file);
    out->fp = nullptr;
}
