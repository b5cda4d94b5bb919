// Benchmark of the file codes: the 50 MB text made of the Japanese manual
// pages, in UTF-8 and in Shift_JIS, converted to EUC-JP and back by our
// block conversions (reading and writing files in blocks as the editor
// does) against the iconv command on the same files in the same run.
// Prints the figures; it checks nothing but that both agree.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "filecode.h"

namespace {

constexpr size_t kTextBytes = 50u * 1024 * 1024;  // size of the generated text
constexpr size_t kBlock = 64 * 1024;              // read size, as a loader reads
constexpr int kRuns = 3;                          // best of this many runs

using bench::run;

// The EUC-JP text of the Japanese manual pages, lines without one-byte
// katakana or JIS X 0212 so that every code holds them, repeated to
// kTextBytes.
bool make_text(const std::string& path) {
    std::vector<std::string> lines;
    for (std::string& l : bench::manual_page_lines())
        if (l.find_first_of("\x8E\x8F\x1B") == std::string::npos) lines.push_back(std::move(l));
    size_t written = bench::write_repeated(path, lines, kTextBytes);
    if (written == 0) return false;
    std::printf("text: %zu bytes of EUC-JP from %zu manual-page lines\n", written, lines.size());
    return true;
}

// Reads from in in blocks, converts and writes to out; false when the
// conversion reported anything.
bool convert_file(const std::string& from, const std::string& to, bool decode, FileCode code) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (in == nullptr || out == nullptr) return false;
    std::vector<char> buf(kBlock);
    std::string conv;
    Decoder d;
    Encoder e;
    if (decode)
        decoder_start(d, code);
    else
        encoder_start(e, code);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
        conv.clear();
        if (decode)
            decode_block(d, std::string_view(buf.data(), n), conv);
        else
            encode_block(e, std::string_view(buf.data(), n), conv);
        std::fwrite(conv.data(), 1, conv.size(), out);
    }
    conv.clear();
    if (decode)
        decode_finish(d, conv);
    else
        encode_finish(e, conv);
    std::fwrite(conv.data(), 1, conv.size(), out);
    std::fclose(in);
    bool ok = std::fclose(out) == 0;
    return ok && (decode ? !d.report.substituted() && d.report.invalid.count == 0
                         : e.report.unencodable.count == 0);
}

double best_of(const std::function<bool()>& f) { return bench::best_of(kRuns, f); }

double time_detect(const std::string& path) {
    return best_of([&] {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr) return false;
        std::vector<char> buf(kBlock);
        CodeDetector d;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
            detect_feed(d, std::string_view(buf.data(), n));
        std::fclose(in);
        return true;
    });
}

bool same_files(const std::string& a, const std::string& b) {
    return run("cmp -s '" + a + "' '" + b + "'") == 0;
}

void measure(const std::string& dir, const std::string& euc, FileCode code, const char* name) {
    std::string file = dir + "/big." + filecode_name(code);
    if (run("iconv -f EUC-JP -t " + std::string(name) + " '" + euc + "' > '" + file + "'") != 0) {
        std::printf("iconv cannot make the %s text\n", name);
        return;
    }
    std::string ours = dir + "/ours", theirs = dir + "/theirs";
    double dec = best_of([&] { return convert_file(file, ours, true, code); });
    double idec = best_of([&] {
        return run("iconv -f " + std::string(name) + " -t EUC-JP '" + file + "' > '" + theirs +
                   "'") == 0;
    });
    bool dec_same = same_files(ours, theirs);
    double enc = best_of([&] { return convert_file(euc, ours, false, code); });
    double ienc = best_of([&] {
        return run("iconv -f EUC-JP -t " + std::string(name) + " '" + euc + "' > '" + theirs +
                   "'") == 0;
    });
    bool enc_same = same_files(ours, theirs) && same_files(ours, file);
    double det = time_detect(file);
    std::printf("%-5s detect %.3f s\n", filecode_label(code), det);
    std::printf("%-5s -> EUC-JP: ours %.3f s, iconv %.3f s, ratio %.2f%s\n", filecode_label(code),
                dec, idec, dec / idec, dec_same ? "" : " (OUTPUTS DIFFER)");
    std::printf("EUC-JP -> %-5s: ours %.3f s, iconv %.3f s, ratio %.2f%s\n", filecode_label(code),
                enc, ienc, enc / ienc, enc_same ? "" : " (OUTPUTS DIFFER)");
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/bench-filecode-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) return 1;
    std::string dir = d;
    std::string euc = dir + "/big.euc";
    if (!make_text(euc)) {
        std::printf(
            "bench_filecode: no Japanese manual pages (package manpages-ja); nothing "
            "measured\n");
    } else {
        double copy = best_of([&] { return run("cat '" + euc + "' > '" + dir + "/copy'") == 0; });
        std::printf("cat of the EUC-JP text (reading and writing alone): %.3f s\n", copy);
        std::printf("EUC   detect %.3f s\n", time_detect(euc));
        double dec = best_of([&] { return convert_file(euc, dir + "/ours", true, FileCode::Euc); });
        double enc =
            best_of([&] { return convert_file(euc, dir + "/ours", false, FileCode::Euc); });
        std::printf("EUC   read as EUC-JP (checked, copied): %.3f s; written: %.3f s\n", dec, enc);
        measure(dir, euc, FileCode::Utf8, "UTF-8");
        measure(dir, euc, FileCode::Sjis, "SHIFT_JIS");
    }
    run("rm -rf '" + dir + "'");
    return 0;
}
