// Loading and saving the text in EUC-JP or 7-bit JIS, the file-name
// questions and the read-file command.
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bounded.h"
#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "hostpath.h"
#include "linestore.h"
#include "prompt.h"

FILE* text_fp = nullptr;
FILE* input_fp = nullptr;

namespace {

// The prepared output: text_fp writes to temp_path, which replaces target.
std::string out_target;
std::string last_written;  // host path of the last file written
std::string out_temp;
mode_t out_mode = 0;
bool out_has_owner = false;
uid_t out_uid = 0;
gid_t out_gid = 0;

// Prepares a write of dos_name: a temporary file beside it, opened as
// text_fp.  Returns 0 with errno set when the target cannot be written.
int prepare_output(const char* dos_name) {
    discard_output();
    std::string target = host_path(dos_name);
    if (target.empty()) {
        errno = ENOENT;
        return 0;
    }
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is written through: the file it names is replaced.
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved) != nullptr) target = resolved;
    }
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return 0;
        }
        if (access(target.c_str(), W_OK) != 0) return 0;
        out_mode = st.st_mode & 07777;
        out_has_owner = true;
        out_uid = st.st_uid;
        out_gid = st.st_gid;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        out_mode = 0666 & ~mask;
        out_has_owner = false;
    }
    std::string dir = ".";
    std::string base = target;
    size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : target.substr(0, slash);
        base = target.substr(slash + 1);
    }
    std::string temp = dir + "/." + base + ".XXXXXX";
    std::string tbuf = temp;
    int fd = mkstemp(tbuf.data());
    if (fd < 0) return 0;
    FILE* fp = fdopen(fd, "wb+");
    if (fp == nullptr) {
        int e = errno;
        close(fd);
        unlink(tbuf.c_str());
        errno = e;
        return 0;
    }
    out_target = target;
    out_temp = tbuf;
    text_fp = fp;
    return 1;
}

// Shows a write failure naming the file and the error.
void report_write_error(const std::string& name, int err) {
    char msg[kLineBuf];
    std::snprintf(msg, sizeof msg, "Can't write %s: %s", name.c_str(), std::strerror(err));
    show_message(msg);
}

// Finishes the prepared output: flush, sync, permissions, rename.  Returns 0
// with errno set on any failure; the temporary file is then removed.
int commit_output() {
    FILE* fp = text_fp;
    text_fp = nullptr;
    int ok = 1;
    int err = 0;
    if (std::fflush(fp) != 0 || std::ferror(fp)) {
        ok = 0;
        err = errno != 0 ? errno : EIO;
    }
    int fd = fileno(fp);
    if (ok && out_has_owner && fchown(fd, out_uid, out_gid) != 0) {
        // Keeping the owner is possible only for root; the mode still is.
    }
    if (ok && fchmod(fd, out_mode) != 0) {
        ok = 0;
        err = errno;
    }
    if (ok && fsync(fd) != 0) {
        ok = 0;
        err = errno;
    }
    if (std::fclose(fp) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (ok && std::rename(out_temp.c_str(), out_target.c_str()) != 0) {
        ok = 0;
        err = errno;
    }
    if (!ok) {
        unlink(out_temp.c_str());
        errno = err;
    }
    out_temp.clear();
    return ok;
}

}  // namespace

void files_reset() {
    discard_output();
    last_written.clear();
    if (input_fp != nullptr) std::fclose(input_fp);
    input_fp = nullptr;
}

void discard_output() {
    if (text_fp != nullptr) {
        std::fclose(text_fp);
        text_fp = nullptr;
        if (!out_temp.empty()) unlink(out_temp.c_str());
    }
    out_temp.clear();
    out_target.clear();
}

FILE* open_start_file(const char* name) {
    FILE* fp = host_fopen(name, "r+b");
    if (fp == nullptr) fp = host_fopen(name, "rb");
    return fp;
}

int load_text(FILE* fp, int at_start) {
    int32_t at = 0;
    if (!at_start && store_lines() != 0) {
        at = is_text_line(pos.cur_line) ? pos.cur_line + 1 : store_lines();
        if (pos.cur_line < 0) at = 0;
    }
    LineReader reader(fp);
    LineBatch batch;
    bool complete = reader.read_all(settings.file_code, batch);
    EditStatus s = insert_batch(at, batch);
    if (!complete || s == EditStatus::NoMemory) show_message("alloc() is unable to find memory!");
    return reader.first_end_crlf() ? 1 : 0;
}

int ask_input_file() {
    clearband(prompt_y);
    outtextxy(0, prompt_y, "Filename: ");
    moveto(80, prompt_y);
    char answer[kFileAnswerMax + 1];
    promptline(kFileAnswerMax, answer);
    if (is_cancel(answer)) {
        clearband(prompt_y);
        return 0;
    }
    FILE* fp = open_start_file(answer);
    if (fp == nullptr) {
        clearband(prompt_y);
        prompt_notice("                  Can't open file ");
        return 0;
    }
    if (input_fp != nullptr) std::fclose(input_fp);
    input_fp = fp;
    clearband(prompt_y);
    if (settings.file_name[0] == '\0') bounded_copy(settings.file_name, answer);
    return 1;
}

void read_file_command() {
    if (!ask_input_file()) return;
    int was_empty = text_empty();
    load_text(input_fp, 0);
    std::fclose(input_fp);
    input_fp = nullptr;
    pos.modified = 1;
    if (was_empty) pos.cur_line = pos.top_line = first_line();
    request_redraw(kRedrawScreen);
}

int ask_output_file() {
    clearband(prompt_y);
    outtextxy(0, prompt_y, "Write to file: ");
    moveto(120, prompt_y);
    char answer[kFileAnswerMax + 1];
    promptline(kFileAnswerMax, answer);
    int ok = 0;
    if (!is_cancel(answer)) {
        ok = prepare_output(answer);
        if (!ok) {
            clearband(prompt_y);
            prompt_notice("                  Can't open output file ");
            return 0;
        }
    }
    clearband(prompt_y);
    return ok;
}

int write_text(int ask) {
    if (text_fp == nullptr) {
        if (ask) {
            if (!ask_output_file()) return 0;
        } else if (!prepare_output(settings.file_name)) {
            char msg[kLineBuf];
            std::snprintf(msg, sizeof msg, "Can't open %s", host_path(settings.file_name).c_str());
            show_message(msg);
            getkey_full();
            clearband(prompt_y);
            return 0;
        }
    }
    std::string target = out_target;
    std::rewind(text_fp);
    errno = 0;
    int ok = write_text_to(text_fp, settings.file_code, settings.line_end) ? 1 : 0;
    int err = errno != 0 ? errno : EIO;
    if (!ok) {
        discard_output();
        report_write_error(target, err);
        return 0;
    }
    if (!commit_output()) {
        report_write_error(target, errno);
        out_target.clear();
        return 0;
    }
    out_target.clear();
    pos.modified = 0;
    last_written = target;
    return 1;
}

const std::string& written_path() { return last_written; }
