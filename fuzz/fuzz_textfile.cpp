// The editor's EUC and JIS line readers and load_text on arbitrary bytes,
// then write_text in both codes, and the load that finds the file's code.
// Every line of the file is one line of the text, of any length.  A text
// whose lines hold no CR and no TAB (and, for JIS, only printable ASCII and
// EUC-JP bytes) must read back to the same lines from what was written.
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

bool plain_euc(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.find('\r') != std::string::npos) return false;
    return true;
}

bool plain_jis(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        for (unsigned char c : l)
            if (!((c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0xFE))) return false;
    }
    return true;
}

void write_and_check(const std::vector<std::string>& lines, FileCode code, const char* end) {
    set_file_code(code);
    set_line_end(end);
    set_file_name(path_out.c_str());
    if (view_only) {
        // The core's writer still writes the lines held.
        FILE* fp = std::fopen(path_out.c_str(), "wb");
        FUZZ_CHECK(fp != nullptr);
        FUZZ_CHECK(write_text_to(fp, code, end, false));
        std::fclose(fp);
    } else {
        FUZZ_CHECK(write_text(0) == 1);
        FUZZ_CHECK(text_modified() == 0);
    }
    bool ok = false;
    std::string bytes = fuzz::get_file(path_out, &ok);
    FUZZ_CHECK(ok);
    if (code == EUC) {
        // The EUC form is the bytes of the lines, each with its line end.
        std::string want;
        for (const std::string& l : lines) want += l + end;
        FUZZ_CHECK(bytes == want);
    }
    bool check = code == EUC ? plain_euc(lines) : plain_jis(lines);
    if (!check) return;
    std::vector<std::string> back = load(path_out, code);
    FUZZ_CHECK(back == lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    setenv("BGI_DISPLAY", "headless", 1);
    path_in = fuzz::scratch_dir() + "/in.txt";
    path_out = fuzz::scratch_dir() + "/out.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startup_reset();
    fuzz::put_file(path_in, std::string(reinterpret_cast<const char*>(data), size));
    for (FileCode code : {EUC, JIS}) {
        std::vector<std::string> lines = load(path_in, code);
        for (FileCode out : {EUC, JIS}) {
            // A read-back replaces the text by the same lines.
            write_and_check(lines, out, "\n");
        }
        write_and_check(lines, EUC, "\r\n");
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
