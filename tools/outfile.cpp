#include "outfile.h"

#include <cerrno>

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
    if (out->failed && out->file.err == 0) out->file.err = errno != 0 ? errno : EIO;
    out->fp = nullptr;
    if (atomic_commit(out->file, &out->reason)) return true;
    errno = out->file.err;
    return false;
}

void out_abandon(OutFile* out) {
    if (out->fp != nullptr) atomic_abort(out->file);
    out->fp = nullptr;
}
