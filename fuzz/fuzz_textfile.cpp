// The editor's line reader and load_text on arbitrary bytes read as EUC-JP
// and as JIS, then write_text in both codes, and the load that finds the
// file's code.  Every line of the file is one line of the text, of any
// length.  A text whose lines hold no CR must read back
// to the same lines from what was written; the JIS writer refuses a text
// exactly when the JIS encoder finds what it cannot write faithfully, and
// writes every text that a JIS load gave without reporting trouble.
#include <cstring>
#include <string>
#include <vector>

#include "bounded.h"
#include "files.h"
#include "fuzz_common.h"
#include "linestore.h"
#include "startup.h"
#include "state.h"
#include "textfile.h"

namespace {

std::string path_in, path_out;
std::string path_core;  // written by the core's writer alone, behind the editor's back
// The last load found what no line can hold (a NUL byte): the text is
// view-only and no save may write it.
bool view_only = false;

std::vector<std::string> text_lines() {
    std::vector<std::string> v;
    for (int32_t n = 0; n < store_lines(); ++n) {
        const char* t = line_text(n);
        size_t len = static_cast<size_t>(line_len(n));
        FUZZ_CHECK(std::strlen(t) == len);
        v.emplace_back(t, len);
    }
    return v;
}

std::vector<std::string> load(const std::string& path, FileCode code) {
    linestore_reset();
    create_store();
    files_reset();
    set_file_code(code);
    FILE* fp = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(fp != nullptr);
    view_only = load_text(fp, 1).substituted;
    std::fclose(fp);
    return text_lines();
}

// Lines that read back as they are from what the writers write.
bool plain(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.find('\r') != std::string::npos) return false;
    return true;
}

// True when the JIS encoder finds nothing in the lines it cannot write.
bool jis_writable(const std::vector<std::string>& lines, const char* end) {
    Encoder e;
    encoder_start(e, JIS);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) encode_block(e, lines[i] + end, out);
    encode_finish(e, out);
    return e.report.unencodable.count == 0;
}

void write_and_check(const std::vector<std::string>& lines, FileCode code, const char* end,
                     bool from_clean_jis) {
    set_file_code(code);
    set_line_end(end);
    set_file_name(path_out.c_str());
    const bool writable = code == EUC || jis_writable(lines, end);
    if (from_clean_jis) FUZZ_CHECK(writable);
    const bool direct = view_only || !writable;
    if (direct) {
        // The core's writer still writes the lines held, what the code can
        // hold (a refused save would wait for a key on its message).
        FILE* fp = std::fopen(path_core.c_str(), "wb");
        FUZZ_CHECK(fp != nullptr);
        FUZZ_CHECK(write_text_to(fp, code, end, false) == writable);
        std::fclose(fp);
    } else {
        FUZZ_CHECK(write_text(0) == 1);
        FUZZ_CHECK(text_modified() == 0);
    }
    if (!writable) return;
    bool ok = false;
    const std::string& written = direct ? path_core : path_out;
    std::string bytes = fuzz::get_file(written, &ok);
    FUZZ_CHECK(ok);
    if (code == EUC) {
        // The EUC form is the bytes of the lines, each with its line end.
        std::string want;
        for (const std::string& l : lines) want += l + end;
        FUZZ_CHECK(bytes == want);
    }
    if (!plain(lines)) return;
    std::vector<std::string> back = load(written, code);
    FUZZ_CHECK(!view_only);
    FUZZ_CHECK(back == lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    setenv("BGI_DISPLAY", "headless", 1);
    path_in = fuzz::scratch_dir() + "/in.txt";
    path_out = fuzz::scratch_dir() + "/out.txt";
    path_core = fuzz::scratch_dir() + "/core.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startup_reset();
    fuzz::put_file(path_in, std::string(reinterpret_cast<const char*>(data), size));
    for (FileCode code : {EUC, JIS}) {
        std::vector<std::string> lines = load(path_in, code);
        const bool clean_jis = code == JIS && !view_only;
        for (FileCode out : {EUC, JIS}) {
            // A read-back replaces the text by the same lines.
            write_and_check(lines, out, "\n", out == JIS && clean_jis);
        }
        write_and_check(lines, EUC, "\r\n", false);
    }
    // A load that finds the code reads the file in the code of the whole
    // file, to the lines of a load in that code.
    linestore_reset();
    create_store();
    files_reset();
    FILE* fp = std::fopen(path_in.c_str(), "rb");
    FUZZ_CHECK(fp != nullptr);
    LoadResult found = load_text(fp, 1, true);
    std::fclose(fp);
    std::vector<std::string> lines = text_lines();
    const FileCode whole = detect_code(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(found.code == whole);
    FUZZ_CHECK(load(path_in, whole) == lines);
    linestore_reset();
    files_reset();
    return 0;
}
