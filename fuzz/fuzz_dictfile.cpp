// read_candidate_line, read_glosa_line and find_section with an arbitrary
// dictionary, an arbitrary index file and an arbitrary sought key (the three
// parts of the input).  Every record field must stay within its size, on
// the line it came from, and the section scan must end.
#include <cstring>
#include <string>

#include "dictfile.h"
#include "fuzz_common.h"
#include "startup.h"

namespace {

std::string dict_file, index_file;

bool field_ok(const char* f, size_t cap, const std::string& line) {
    const void* nul = std::memchr(f, '\0', cap + 1);
    if (nul == nullptr) return false;
    size_t n = static_cast<const char*>(nul) - f;
    return n == 0 || line.find(std::string(f, n)) != std::string::npos;
}

// The raw line that starts at off (what the readers see, at most 511 bytes).
std::string line_at(const std::string& dict, long off) {
    if (off < 0 || static_cast<size_t>(off) >= dict.size()) return std::string();
    size_t end = dict.find('\n', static_cast<size_t>(off));
    end = end == std::string::npos ? dict.size() : end + 1;
    return dict.substr(static_cast<size_t>(off),
                       std::min(end - off, static_cast<size_t>(kDictLineMax)));
}

void check_candidate(const CandidateRecord& r, const std::string& line) {
    FUZZ_CHECK(r.count >= 0 && r.count <= kMaxCands);
    FUZZ_CHECK(field_ok(r.key, kKeyMax, line));
    for (int i = 0; i < r.count; ++i) {
        FUZZ_CHECK(field_ok(r.cand[i], kCandMax, line));
        FUZZ_CHECK(r.len[i] == static_cast<int16_t>(std::strlen(r.cand[i])));
    }
}

void check_glosa(const GlosaRecord& r, const std::string& line) {
    FUZZ_CHECK(r.count >= 0 && r.count <= kMaxMeanings);
    FUZZ_CHECK(field_ok(r.head, kHeadMax, line));
    FUZZ_CHECK(field_ok(r.reading, kReadingMax, line));
    for (int i = 0; i < r.count; ++i) {
        FUZZ_CHECK(field_ok(r.meaning[i], kMeaningMax, line));
        FUZZ_CHECK(r.meaning[i][0] != ' ');
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    dict_file = fuzz::scratch_dir() + "/dict";
    index_file = fuzz::scratch_dir() + "/dict.ind";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Parts p = fuzz::split_parts(data, size, 3);
    const std::string& dict = p.part[0];
    fuzz::put_file(dict_file, dict);
    fuzz::put_file(index_file, p.part[1]);
    std::string key = p.part[2].substr(0, kKeyMax);
    key = key.c_str();

    dictfile_reset();
    uint32_t slots[kSlots];
    FUZZ_CHECK(load_index(index_file.c_str(), slots) == 1);
    FILE* fp = std::fopen(dict_file.c_str(), "r+b");
    FUZZ_CHECK(fp != nullptr);
    CandidateRecord cand_rec = {};
    GlosaRecord glosa_rec = {};

    // Every line with both readers.
    for (;;) {
        long off = std::ftell(fp);
        if (!read_candidate_line(fp, &cand_rec)) break;
        check_candidate(cand_rec, line_at(dict, off));
    }
    std::rewind(fp);
    for (;;) {
        long off = std::ftell(fp);
        if (!read_glosa_line(fp, &glosa_rec)) break;
        check_glosa(glosa_rec, line_at(dict, off));
    }

    // A section scan under each rule, as the look-ups do it.
    for (IndexRule rule : {MAIN_RULE, TOKEN_RULE}) {
        if (!find_section(fp, slots, key.c_str(), rule)) continue;
        int lines = 0;
        for (;;) {
            long off = std::ftell(fp);
            if (!read_candidate_line(fp, &cand_rec)) break;
            check_candidate(cand_rec, line_at(dict, off));
            FUZZ_CHECK(++lines <= static_cast<int>(dict.size()) + 1);
            if (!in_section(cand_rec.key, key.c_str(), rule)) break;
            if (std::strcmp(cand_rec.key, key.c_str()) == 0) break;
        }
        if (find_section(fp, slots, key.c_str(), rule)) {
            long off = std::ftell(fp);
            if (read_glosa_line(fp, &glosa_rec)) check_glosa(glosa_rec, line_at(dict, off));
        }
    }
    std::fclose(fp);
    return 0;
}
