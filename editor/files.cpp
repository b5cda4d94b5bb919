// Loading and saving the text in EUC-JP or 7-bit JIS, the file-name
// questions and the read-file command.
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "atomicfile.h"
#include "bounded.h"
#include "display.h"
#include "hostpath.h"
#include "linestore.h"
#include "notice.h"
#include "prompt.h"
#include "settings.h"
#include "undo.h"

namespace {
OpenFiles files_rec;
}  // namespace
const OpenFiles& open_files = files_rec;

namespace {

// Bytes of a save between the requests that the disk start writing them
// out: the disk works while the rest of the text is made, and the sync of
// the commit finds less left to write.
constexpr uint64_t kWriteBackStep = 8u << 20;

// The prepared output: text_fp is out.fp, which replaces out.target at the commit.
AtomicFile out;
// Why the last prepare_output failed, and whether it refused the save
// (the text or the target is wrong for it) rather than failed to open.
std::string out_reason;
bool out_refused = false;
// The host path of a file that could not be read whole, and why: no save
// may replace it, so the bytes not read are not lost.
std::string protected_path;
std::string protected_reason;
// Line (from 1) of the first character replaced by the substitute at a
// load; 0 when none was: then no save under any name is possible.
uint64_t substitute_line = 0;
bool substitute_is_nul = false;  // that line held a NUL byte, left out
std::string substitute_what;     // else what it holds that a save would not give back, if named
std::string substitute_char;     // else the character with no JIS X 0208 form ("U+1F363"), if known
bool extras_full = false;        // else the text needed more extra characters than it can hold
ExtraChars extras;               // the text's extra characters, where "extrachars" is on
bool extras_kept = true;         // the text's own user-defined codes are in extras

// Keeps in the table the pairs of the user-defined rows that the text holds
// as its own characters (read as it stands), before any other character can
// take one.
void keep_own_codes() {
    if (extras_kept) return;
    extras_kept = true;
    each_line([](std::string_view t) {
        const auto* p = reinterpret_cast<const unsigned char*>(t.data());
        for (size_t i = 0, n = t.size(); i < n;) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                ++i;
                continue;
            }
            if (c == 0x8F) {
                i += 3;
                continue;
            }
            if (i + 1 < n && extra_row(c)) extras.keep_own(c, p[i + 1]);
            i += 2;
        }
        return true;
    });
}
std::string last_written;  // host path of the last file written
// The file of the text as it was read or last written by us: its host path
// and stamp.  A save over it asks first when another program changed it.
struct TextFileStamp {
    bool held = false;
    std::string host;
    FileStamp stamp;
};
TextFileStamp text_stamp;

// 1 when host paths a and b name the same file (the same inode when both exist).
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

// Prepares a write of dos_name through the atomic writer, opened as
// text_fp.  Returns 0 with out_reason set when the target cannot be written.
int prepare_output(const char* dos_name) {
    discard_output();
    out_refused = false;
    std::string target = host_path(dos_name);
    if (target.empty()) {
        out_reason = std::strerror(ENOENT);
        return 0;
    }
    out_refused = true;
    if (substitute_line != 0) {
        out_reason = view_only_reason();
        return 0;
    }
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        out_reason = target + " is a directory";
        return 0;
    }
    if (!protected_path.empty() && same_file(target, protected_path)) {
        out_reason = target + " was not read whole (" + protected_reason + ")";
        return 0;
    }
    out_refused = false;
    if (!atomic_open(out, target, &out_reason)) return 0;
    files_rec.text_fp = out.fp;
    return 1;
}

// Shows a write failure naming the file and the reason, or the temporary
// directory when the failure was there; a file the user may not write gets
// the remedy.
void report_write_error(const char* verb, const std::string& name, const std::string& reason,
                        bool temp_dir_failed, int err) {
    char msg[kMessageBuf];
    if (temp_dir_failed)
        std::snprintf(msg, sizeof msg, "Can't make a temporary file in %s", reason.c_str());
    else
        std::snprintf(msg, sizeof msg, "Can't %s %s: %s%s", verb, name.c_str(), reason.c_str(),
                      err == EACCES || err == EPERM ? " - F10 writes elsewhere" : "");
    show_message(msg);
}

// True when the prepared output replaces the file of the text's stamp: by
// its name, or the same file under another name.
bool replaces_stamped_file() {
    if (!text_stamp.held) return false;
    if (out.target == text_stamp.host) return true;
    return text_stamp.stamp.exists && out.old_fd >= 0 && out.old_dev == text_stamp.stamp.dev &&
           out.old_ino == text_stamp.stamp.ino;
}

// Reads the text's file again in place of the text (the choice at the
// question of a changed file); the text stays when it cannot be read.
void reload_text() {
    std::string why;
    FILE* fp = open_start_file(settings.file_name, &why);
    if (fp == nullptr) {
        report_write_error("read", host_path(settings.file_name), why, false, 0);
        return;
    }
    const int32_t old_lines = store_lines();
    substitute_line = 0;
    substitute_is_nul = false;
    substitute_what.clear();
    substitute_char.clear();
    protected_path.clear();
    FileStamp stamp = stamp_of(fileno(fp));
    LoadResult r = load_text(fp, 1, !settings.file_code_given);
    std::fclose(fp);
    const int32_t fresh = store_lines() - old_lines;
    while (store_lines() > fresh) remove_line(store_lines() - 1);
    set_file_code(r.code);
    text_stamp = TextFileStamp{true, host_path(settings.file_name), stamp};
    set_cur_and_top(first_line());
    set_cursor_row(0);
    set_cursor_col(0);
    set_caret_x(0);
    note_text_saved();  // the text is the file's again
    request_redraw(kRedrawScreen);
    if (r.err != 0) {
        protect_name(settings.file_name, std::strerror(r.err));
        report_write_error("read", host_path(settings.file_name), std::strerror(r.err), false, 0);
    } else if (r.substituted) {
        show_message(view_only_message().c_str());
    }
}

// Before a save over the file of the text that another program changed
// since it was read or written: asks; 1 to write anyway.  n (or another
// key) keeps the text unsaved, r reads the file again instead.
int confirm_changed_file() {
    if (!replaces_stamped_file() || !atomic_changed_since(out, text_stamp.stamp)) return 1;
    std::string question =
        std::string(settings.file_name[0] != '\0' ? settings.file_name : out.target.c_str()) +
        " changed on disk since it was read. Write anyway? (y/n, r reloads) ";
    int k = prompt_notice(question.c_str());
    if (k == 'y' || k == 'Y') return 1;
    discard_output();
    if (k == 'r' || k == 'R') reload_text();
    return 0;
}

}  // namespace

void files_reset() {
    discard_output();
    text_stamp = TextFileStamp{};
    protected_path.clear();
    protected_reason.clear();
    substitute_line = 0;
    substitute_is_nul = false;
    substitute_what.clear();
    extras_full = false;
    extras.clear();
    extras_kept = true;
    substitute_char.clear();
    out_refused = false;
    last_written.clear();
    if (files_rec.input_fp != nullptr) std::fclose(files_rec.input_fp);
    files_rec.input_fp = nullptr;
}

void discard_output() {
    if (out.fp != nullptr) atomic_abort(out);
    out = AtomicFile{};
    files_rec.text_fp = nullptr;
}

FILE* open_start_file(const char* name, std::string* reason) {
    std::string why;
    FILE* fp = open_regular(host_path(name), "rb", &why);
    if (reason != nullptr) *reason = why;
    return fp;
}

void note_text_file(const char* dos_name, FILE* fp) {
    text_stamp =
        TextFileStamp{true, host_path(dos_name), stamp_of(fp != nullptr ? fileno(fp) : -1)};
}

void protect_name(const char* dos_name, const std::string& reason) {
    protected_path = host_path(dos_name);
    protected_reason = reason;
}

std::string view_only_message() {
    if (substitute_is_nul)
        return "Line " + std::to_string(substitute_line) +
               " holds a NUL byte, which a line cannot hold: view only";
    if (extras_full)
        return "Line " + std::to_string(substitute_line) + ": more than " +
               std::to_string(ExtraChars::kSlots) +
               " characters with no JIS X 0208 form, the rest shown as " + kGetaEuc + ": view only";
    if (!substitute_what.empty())
        return "Line " + std::to_string(substitute_line) + " holds " + substitute_what +
               ", which a save would not give back: view only";
    return "Line " + std::to_string(substitute_line) +
           " holds a character with no JIS X 0208 form, shown as " + kGetaEuc + ": view only";
}

std::string view_only_reason() {
    std::string held = substitute_is_nul          ? "a NUL byte"
                       : !substitute_what.empty() ? substitute_what
                       : !substitute_char.empty() ? substitute_char
                                                  : "a character with no JIS X 0208 form";
    return "the text is view-only because line " + std::to_string(substitute_line) + " holds " +
           held;
}

LoadResult load_text(FILE* fp, int at_start, bool detect) {
    int32_t at = 0;
    if (!at_start && store_lines() != 0) {
        at = is_text_line(pos.cur_line) ? pos.cur_line + 1 : store_lines();
        if (pos.cur_line < 0) at = 0;
    }
    LoadResult r;
    r.code = settings.file_code;
    LineBatch batch;
    // With detect the first bytes choose the code the file is read in, and
    // the whole file is checked while it is read: EUC-JP and JIS by the
    // detector, UTF-8 and Shift_JIS by their decoder, which finds exactly
    // the bytes that rule the code out (the first bytes ruled EUC-JP out).
    // A file of another code after all is read again in its code.
    CodeDetector detector;
    std::unique_ptr<LineReader> reader(new LineReader(fp));
    // A new text starts with no extra characters; a file read into a text
    // adds its own to the text's.  A read again starts from the same table.
    // An EUC-JP file is read as it stands into a text without extra
    // characters (its own user-defined ones are kept in the table once a
    // character is added: text_extras_to_add), and through the decoder,
    // which gives each its pair, into a text with some.
    if (at_start) {
        extras.clear();
        extras_kept = true;
    } else if (settings.extra_chars) {
        keep_own_codes();
    }
    const size_t extras_before = extras.size();
    const bool decode_euc = settings.extra_chars && !extras.empty();
    if (settings.extra_chars) {
        reader->hold_extras(&extras);
        reader->decode_euc(decode_euc);
    }
    bool keep_cr = false;
    // The file read again from its start, in r.code.
    auto read_again = [&]() {
        batch.clear();
        std::rewind(fp);
        reader.reset(new LineReader(fp));
        reader->keep_cr(keep_cr);
        extras.truncate(extras_before);
        if (settings.extra_chars) reader->hold_extras(&extras);
        reader->decode_euc(decode_euc);
        return reader->read_all(r.code, batch);
    };
    if (detect) r.code = guess_file_code(fp);
    if (detect && !filecode_converts(r.code)) reader->detect_with(&detector);
    bool whole = reader->read_all(r.code, batch);
    if (detect && whole && !reader->failed()) {
        FileCode found = detect_result(detector);
        const DecodeReport& rep = reader->report();
        if (filecode_converts(r.code) && (rep.invalid.count != 0 || rep.foreign.count != 0)) {
            std::rewind(fp);
            found = detect_file_code(fp);
        } else if (filecode_converts(r.code)) {
            found = r.code;
        }
        if (found != r.code) {
            r.code = found;
            whole = read_again();
        }
    }
    // Lines that end both LF and CR LF are read again with their CRs kept,
    // so they come back as they were with LF ends; where -m or "filetype"
    // chose the line ends, or the text's are CR LF, they all get those.
    if (whole && !reader->failed() && reader->mixed_ends() && !settings.line_end_given &&
        std::string_view(settings.line_end) == "\n") {
        keep_cr = true;
        whole = read_again();
    }
    if (!whole) r.err = ENOMEM;
    if (insert_batch(at, batch) == EditStatus::NoMemory) r.err = ENOMEM;
    // Codes of the user-defined rows that a text read as it stands may hold
    // (EUC-JP, JIS's rows 0x75..0x7E) are the file's own.
    if (settings.extra_chars && (r.code == JIS || (r.code == EUC && !decode_euc)))
        extras_kept = false;
    if (r.err == 0 && reader->failed()) r.err = reader->error();
    r.crlf = reader->first_end_crlf();
    r.bom = reader->report().bom;
    r.open_end = reader->last_line_open();
    r.substituted = reader->report().substituted();
    if (r.substituted && substitute_line == 0) {
        const DecodeReport& rep = reader->report();
        substitute_line = rep.unholdable.count != 0 ? rep.unholdable.line : rep.invalid.line;
        extras_full = rep.unholdable.count != 0 && settings.extra_chars &&
                      extras.size() == size_t(ExtraChars::kSlots);
        const CodeTrouble& first = rep.unholdable.count != 0 ? rep.unholdable : rep.invalid;
        if (!first.what.empty()) substitute_char = code_point_name(first.what);
        if (rep.unholdable.count == 0 && rep.foreign.count != 0 &&
            (rep.invalid.count == 0 || rep.invalid_kept || rep.foreign.line < rep.invalid.line)) {
            substitute_line = rep.foreign.line;
            substitute_what = rep.foreign.what;
            substitute_char.clear();
        }
        if (substitute_line == 0) substitute_line = 1;
    }
    // A NUL byte was left out of its line: a save would lose it, so the
    // text is view-only as when a character was replaced.
    if (reader->nul_line() != 0) {
        if (substitute_line == 0) {
            substitute_line = reader->nul_line();
            substitute_is_nul = true;
        }
        r.substituted = true;
    }
    return r;
}

int ask_input_file() {
    char answer[kFileAnswerMax + 1];
    promptline("Filename: ", kFileAnswerMax, answer, true);
    screen().message("");
    if (is_cancel(answer)) return 0;
    std::string why;
    FILE* fp = open_start_file(answer, &why);
    if (fp == nullptr) {
        prompt_notice(("                  Can't open file (" + why + ")").c_str());
        return 0;
    }
    if (files_rec.input_fp != nullptr) std::fclose(files_rec.input_fp);
    files_rec.input_fp = fp;
    if (settings.file_name[0] == '\0') set_file_name(answer);
    return 1;
}

void read_file_command() {
    if (!ask_input_file()) return;
    int was_empty = text_empty();
    LoadResult r = load_text(files_rec.input_fp, 0, !settings.file_code_given);
    std::fclose(files_rec.input_fp);
    files_rec.input_fp = nullptr;
    if (r.err != 0) {
        // What was read stays; a save over the named file would lose the rest.
        if (was_empty) protect_name(settings.file_name, std::strerror(r.err));
        char msg[kMessageBuf];
        std::snprintf(msg, sizeof msg, "Can't read the whole file: %s", std::strerror(r.err));
        show_message(msg);
    } else if (r.substituted) {
        show_message(view_only_message().c_str());
    }
    if (was_empty) set_cur_and_top(first_line());
    request_redraw(kRedrawScreen);
}

int ask_output_file() {
    char answer[kFileAnswerMax + 1];
    promptline("Write to file: ", kFileAnswerMax, answer, true);
    screen().message("");
    int ok = 0;
    if (!is_cancel(answer)) {
        ok = prepare_output(answer);
        if (!ok && out_refused) {
            // A refusal fills the line: it starts at its left end.
            prompt_notice(("Not written: " + out_reason).c_str());
            return 0;
        }
        if (!ok) {
            prompt_notice((std::string("                  Can't open output file (") +
                           (out.temp_dir_failed ? "temporary file in " : "") + out_reason + ")")
                              .c_str());
            return 0;
        }
        // A text without a name takes the first name it is written under.
        if (settings.file_name[0] == '\0') set_file_name(answer);
    }
    return ok;
}

int write_text(int ask) {
    if (files_rec.text_fp == nullptr) {
        // A text without a name is asked for one, as F10 asks.
        if (ask || settings.file_name[0] == '\0') {
            if (!ask_output_file()) return 0;
        } else if (!prepare_output(settings.file_name) && out_refused) {
            // A refusal says so and why; another name helps unless the text
            // itself is what no save can write.
            show_message(("Not written: " + out_reason +
                          (substitute_line == 0 ? " - F10 writes elsewhere" : ""))
                             .c_str());
            return 0;
        } else if (files_rec.text_fp == nullptr) {
            report_write_error("open", host_path(settings.file_name), out_reason,
                               out.temp_dir_failed, out.err);
            return 0;
        }
    }
    if (!confirm_changed_file()) return 0;
    const bool stamped = replaces_stamped_file();
    out.want_stamp = true;
    std::string target = out.target;
    std::rewind(files_rec.text_fp);
    errno = 0;
    // The disk starts on what is written while the rest is made, so the
    // sync at the commit has less left to wait for.
    uint64_t started = 0;
    auto start_disk = [&started](uint64_t written) {
        if (written - started < kWriteBackStep) return;
        started = written;
        // Only a hint: a failure here shows again at the write or the commit.
        const int saved = errno;
        if (std::fflush(files_rec.text_fp) == 0)
            sync_file_range(fileno(files_rec.text_fp), 0, 0, SYNC_FILE_RANGE_WRITE);
        errno = saved;
    };
    CodeTrouble refused;
    if (!write_text_to(files_rec.text_fp, settings.file_code, settings.line_end, settings.file_bom,
                       start_disk, !settings.file_open_end, &refused, text_extras())) {
        int err = errno != 0 ? errno : EIO;
        discard_output();
        if (refused.count != 0) {
            // The code cannot write the text as it is: its first such
            // character is named, and the key that picks another code (the
            // message fits the prompt line after a path of 30 bytes).
            report_write_error("write", target,
                               "line " + std::to_string(refused.line) + ": " +
                                   code_point_name(refused.what) + " not in " +
                                   filecode_label(settings.file_code) + " (ALT-c)",
                               false, 0);
        } else {
            report_write_error("write", target, std::strerror(err), false, 0);
        }
        return 0;
    }
    std::string reason;
    bool ok = atomic_commit(out, &reason);
    const AtomicFile done = out;
    out = AtomicFile{};
    files_rec.text_fp = nullptr;
    if (!ok) {
        report_write_error("write", target, reason, done.temp_dir_failed, 0);
        return 0;
    }
    // What we wrote is what the next save compares with; a save under
    // another name leaves the text's file as it was stamped.
    if (stamped || !text_stamp.held) text_stamp = TextFileStamp{true, target, done.stamp};
    note_text_saved();
    last_written = target;
    return 1;
}

const std::string& written_path() { return last_written; }

ExtraChars* text_extras() { return settings.extra_chars ? &extras : nullptr; }

ExtraChars* text_extras_to_add() {
    if (!settings.extra_chars) return nullptr;
    keep_own_codes();
    return &extras;
}

bool save_text() { return (files_rec.text_fp != nullptr || ask_output_file()) && write_text(0); }

LearnFiles learn_files() {
    LearnFiles files;
    files.update = atomic_update_file;
    files.create = [](const std::string& path, std::string_view bytes, bool* exists,
                      std::string* reason) {
        errno = 0;
        bool ok = atomic_write_new(path, bytes, reason);
        *exists = !ok && *reason == std::strerror(EEXIST);
        return ok;
    };
    return files;
}
