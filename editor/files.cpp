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

#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "hostpath.h"
#include "linestore.h"
#include "prompt.h"

FILE* text_fp = nullptr;
FILE* input_fp = nullptr;

namespace {

// Set by the readers at the end of their file; load_text clears it first.
int eof_flag = 0;

constexpr int kTab = 8;                   // TAB stops of the JIS reader
constexpr unsigned char kEndByte = 0xFF;  // a line of this one byte ends the load

// The prepared output: text_fp writes to temp_path, which replaces target.
std::string out_target;
std::string out_temp;
mode_t out_mode = 0;
bool out_has_owner = false;
uid_t out_uid = 0;
gid_t out_gid = 0;

// The JIS reader cut a line at 200 bytes inside kanji mode: the next line
// goes on in kanji mode so no character is broken.
int jis_carry_kanji = 0;

// Bytes given back by a reader, read again before the file (last in, first out).
int pushed[2];
int npushed = 0;

int next_byte(FILE* fp) {
    if (npushed > 0) return pushed[--npushed];
    return std::getc(fp);
}

void push_back(int c) {
    if (c != EOF && npushed < 2) pushed[npushed++] = c;
}

bool is_high(int c) { return (c & 0x80) != 0; }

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

bool put_bytes(FILE* fp, const char* s, size_t n) { return std::fwrite(s, 1, n, fp) == n; }

}  // namespace

void files_reset() {
    discard_output();
    if (input_fp != nullptr) std::fclose(input_fp);
    input_fp = nullptr;
    eof_flag = 0;
    jis_carry_kanji = 0;
    npushed = 0;
}

void drop_pushed_bytes() { npushed = 0; }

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

int read_line_euc(FILE* fp, char* buf) {
    int n = 0;
    bool got_any = false;
    bool ended = false;
    while (n < kEucReadMax) {
        int c = next_byte(fp);
        if (c == EOF) break;
        got_any = true;
        if (c == '\0') continue;  // a NUL byte cannot be held in a line
        buf[n++] = static_cast<char>(c);
        if (c == '\n') {
            ended = true;
            break;
        }
    }
    buf[n] = '\0';
    if (!got_any) {
        eof_flag = 1;
        return 0;
    }
    if (!ended && n == kEucReadMax) {
        // The piece is full.  It never ends on the first byte of a pair: that
        // byte goes back to begin the next piece.
        int pos = 0;
        int last = 0;
        while (pos < n) {
            last = pos;
            pos += is_high(static_cast<unsigned char>(buf[pos])) ? 2 : 1;
        }
        if (pos > n) {
            push_back(static_cast<unsigned char>(buf[last]));
            buf[--n] = '\0';
        } else {
            // A line end right after a full piece belongs to it, so it does
            // not add an empty line.
            int c = next_byte(fp);
            if (c == '\r') {
                int c2 = next_byte(fp);
                if (c2 != '\n') {
                    push_back(c2);
                    push_back(c);
                }
            } else if (c != '\n') {
                push_back(c);
            }
        }
    }
    for (int k = 0; k < 2 && n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n'); ++k)
        buf[--n] = '\0';
    return 1;
}

int read_line_jis(FILE* fp, char* buf) {
    int n = 0;
    int kanji = jis_carry_kanji;
    int run = 0;  // bytes stored in the current kanji run, to keep pairs whole
    jis_carry_kanji = 0;
    for (;;) {
        int c = next_byte(fp);
        if (c == EOF) {
            eof_flag = 1;
            buf[n] = '\0';
            return 0;
        }
        if (c == '\r') continue;
        if (n >= kJisBreak && !kanji && c != '\t') {
            buf[n] = '\0';
            if (c != '\n') push_back(c);
            return 1;
        }
        if (c == kEsc) {
            int c1 = next_byte(fp);
            int c2 = c1 == EOF ? EOF : next_byte(fp);
            if (c2 == EOF) {
                eof_flag = 1;
                buf[n] = '\0';
                return 0;
            }
            if (c1 == '$' && (c2 == 'B' || c2 == '@')) {
                if (!kanji) run = 0;
                kanji = 1;
            } else if (c1 == '(' && (c2 == 'B' || c2 == 'H' || c2 == 'J')) {
                kanji = 0;
            }
            continue;
        }
        if (c == '\t') {
            int to = (n / kTab + 1) * kTab;
            if (to > kJisLineMax) to = kJisLineMax;
            while (n < to) buf[n++] = ' ';
            run = 0;
            if (n >= kJisLineMax) {
                buf[n] = '\0';
                jis_carry_kanji = kanji;
                return 0;
            }
            continue;
        }
        if (c == '\n') {
            if (!kanji) {
                buf[n] = '\0';
                return 1;
            }
            continue;
        }
        if (kanji) {
            if (n == kJisLineMax - 1 && run % 2 == 0) {
                // The first byte of a pair would be the last of the line: it
                // begins the next line instead.
                push_back(c);
                buf[n] = '\0';
                jis_carry_kanji = 1;
                return 0;
            }
            buf[n++] = static_cast<char>(c | 0x80);
            ++run;
        } else {
            buf[n++] = static_cast<char>(c);
        }
        if (n >= kJisLineMax) {
            buf[n] = '\0';
            jis_carry_kanji = kanji;
            return 0;
        }
    }
}

void load_text(FILE* fp, int at_start) {
    Line* at = list_head;
    if (!at_start && line_count != 0 && cur_line != nullptr) {
        at = cur_line;
        if (at == list_tail) at = list_tail->prev;
    }
    eof_flag = 0;
    jis_carry_kanji = 0;
    npushed = 0;
    char buf[kJisLineBuf > kEucLineBuf ? kJisLineBuf : kEucLineBuf];
    static_assert(sizeof buf >= kEucLineBuf && sizeof buf >= kJisLineBuf,
                  "line buffer fits both readers");
    while (!eof_flag) {
        buf[0] = '\0';
        if (file_code == EUC)
            read_line_euc(fp, buf);
        else
            read_line_jis(fp, buf);
        size_t len = std::strlen(buf);
        if (len == 0 && eof_flag) break;
        if (len == 1 && static_cast<unsigned char>(buf[0]) == kEndByte) break;
        Line* rec = new_line_record(static_cast<int>(len));
        if (rec == nullptr) break;
        std::memcpy(rec->text, buf, len + 1);
        link_after(at, rec);
        at = rec;
        ++line_count;
    }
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
    if (file_name[0] == '\0') copy_bounded(file_name, sizeof file_name, answer);
    return 1;
}

void read_file_command() {
    if (!ask_input_file()) return;
    int was_empty = text_empty();
    load_text(input_fp, 0);
    std::fclose(input_fp);
    input_fp = nullptr;
    modified = 1;
    if (was_empty) cur_line = top_line = first_line();
    cleardevice();
    redrawscreen();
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

int write_lines(FILE* fp) {
    const size_t end_len = std::strlen(line_end);
    for (Line* p = first_line(); p != list_tail && p != nullptr; p = p->next) {
        const char* t = p->text;
        if (file_code == EUC) {
            if (!put_bytes(fp, t, std::strlen(t))) return 0;
        } else {
            int kanji = 0;
            for (const char* q = t; *q != '\0'; ++q) {
                unsigned char c = static_cast<unsigned char>(*q);
                if (is_high(c)) {
                    if (!kanji && !put_bytes(fp, "\x1b$B", 3)) return 0;
                    kanji = 1;
                    if (std::fputc(c & 0x7F, fp) == EOF) return 0;
                } else {
                    if (kanji && !put_bytes(fp, "\x1b(J", 3)) return 0;
                    kanji = 0;
                    if (std::fputc(c, fp) == EOF) return 0;
                }
            }
            if (kanji && !put_bytes(fp, "\x1b(J", 3)) return 0;
        }
        if (!put_bytes(fp, line_end, end_len)) return 0;
    }
    return 1;
}

int write_text(int ask) {
    if (text_fp == nullptr) {
        if (ask) {
            if (!ask_output_file()) return 0;
        } else if (!prepare_output(file_name)) {
            char msg[kLineBuf];
            std::snprintf(msg, sizeof msg, "Can't open %s", host_path(file_name).c_str());
            show_message(msg);
            getkey_full();
            clearband(prompt_y);
            return 0;
        }
    }
    std::string target = out_target;
    std::rewind(text_fp);
    errno = 0;
    int ok = write_lines(text_fp);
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
    modified = 0;
    return 1;
}
