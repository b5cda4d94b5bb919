#include "outfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

bool out_create(OutFile* out, const char* final_name) {
    out->fp = nullptr;
    out->failed = false;
    out->final_name = final_name;
    std::string tmpl = out->final_name + ".tmpXXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    out->temp_name = tmpl;
    out->fp = fdopen(fd, "w+b");
    if (out->fp == nullptr) {
        close(fd);
        unlink(out->temp_name.c_str());
        return false;
    }
    fchmod(fd, 0644);
    return true;
}

bool out_commit(OutFile* out) {
    bool ok = out->fp != nullptr && !out->failed;
    if (out->fp != nullptr) {
        if (std::fflush(out->fp) != 0 || std::ferror(out->fp)) ok = false;
        if (ok && fsync(fileno(out->fp)) != 0) ok = false;
        if (std::fclose(out->fp) != 0) ok = false;
        out->fp = nullptr;
    }
    if (ok && std::rename(out->temp_name.c_str(), out->final_name.c_str()) != 0) ok = false;
    if (!ok) unlink(out->temp_name.c_str());
    return ok;
}

void out_abandon(OutFile* out) {
    if (out->fp != nullptr) std::fclose(out->fp);
    out->fp = nullptr;
    if (!out->temp_name.empty()) unlink(out->temp_name.c_str());
}
