// The filter doraku on an arbitrary document, in both forms and both
// readings of strings, with three small dot fonts in the kanji directory:
// dot16 (complete), jis12 (cut short) and dot7 (empty).  A failed run writes
// nothing.
// A document of plain ASCII with no ")", ">" or ESC has nothing to rewrite
// and nothing to refuse: each of its bytes must reach the output, in order,
// when no comment line follows the first "(" (a comment line inside a
// string is written at once, before the string that holds it).
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "doccode.h"
#include "doraku.h"
#include "fonts.h"
#include "fuzz_common.h"
#include "sub.h"

namespace {

bool plain_document(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = data[i];
        if (c == ')' || c == '>') return false;
        if (c != '\n' && c != '\t' && (c < 0x20 || c >= 0x7F)) return false;
    }
    std::string doc(reinterpret_cast<const char*>(data), size);
    size_t open = doc.find('(');
    return open == std::string::npos || doc.find("\n%%", open) == std::string::npos;
}

bool is_subsequence(const uint8_t* data, size_t size, const std::string& out) {
    size_t j = 0;
    for (size_t i = 0; i < size; ++i) {
        j = out.find(static_cast<char>(data[i]), j);
        if (j == std::string::npos) return false;
        ++j;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzz::scratch_dir();
    std::string kanji = dir + "/kanji";
    mkdir(kanji.c_str(), 0755);
    std::string dot16;
    for (int i = 0; i < 94 * 94 * 32; ++i) dot16.push_back(static_cast<char>(i * 7));
    fuzz::put_file(kanji + "/dot16", dot16);
    fuzz::put_file(kanji + "/jis12", std::string(1000, '\x3c'));
    fuzz::put_file(kanji + "/dot7", "");
    setenv("DOSROOT", dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last byte chooses the form and the reading of strings, so that the
    // cached prologue and UTF-8 and Shift_JIS documents are fuzzed too.
    const unsigned form = size ? data[size - 1] : 0;
    std::string doc(reinterpret_cast<const char*>(data), size);
    std::string warnings;
    if (form & 6) doc = doctoeuc(doc, form & 2 ? FileCode::Utf8 : FileCode::Sjis, &warnings);
    data = reinterpret_cast<const uint8_t*>(doc.data());
    size = doc.size();
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (size == 0) in = std::fopen("/dev/null", "r");
    FUZZ_CHECK(in != nullptr);
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    FUZZ_CHECK(out != nullptr);
    sub_init(out);
    fonts_init();
    fonts_setcached(form & 1);
    fuzz::silence_stderr();
    int status = filter(in);
    forgetfont();
    fonts_setcached(false);
    bool flushed = outflush();
    fuzz::restore_stderr();
    FUZZ_CHECK(flushed);
    std::fclose(in);
    std::fclose(out);
    std::string output(buf, len);
    std::free(buf);
    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(status == 0 || output.empty());
    if (status == 0 && plain_document(data, size)) FUZZ_CHECK(is_subsequence(data, size, output));
    return 0;
}
