// Throughput of the filter on a generated 50 MB document of many pages with
// Japanese in most strings, next to cat (the limit) and iconv from EUC-JP to
// UTF-8 on the same file in the same run (the target to beat).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t docbytes = 50u << 20;  // size of the generated document
constexpr int runs = 5;                 // best of this many rounds of the three commands

void writefont(const std::filesystem::path& path, int size, std::mt19937& rng) {
    std::vector<unsigned char> bytes(94u * 94u * size * ((size + 7) / 8));
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "bench_psfilter: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A document of pages of 40 lines.  Most lines show a string of 25
// characters of Japanese text in EUC-JP: hiragana, some katakana and kanji
// drawn from 2000 with the skewed frequencies of real text; some lines hold
// JIS or half-width katakana too, and some plain ASCII in a printer font.
std::string document(std::mt19937& rng) {
    std::vector<std::string> hira, kata, kanji;
    for (unsigned c = 0xA1; c <= 0xF3; ++c) hira.push_back({'\xa4', static_cast<char>(c)});
    for (unsigned c = 0xA1; c <= 0xF6; ++c) kata.push_back({'\xa5', static_cast<char>(c)});
    std::vector<double> zipf;
    for (int i = 0; i < 2000; ++i) {
        kanji.push_back({static_cast<char>(0xB0 + i / 94), static_cast<char>(0xA1 + i % 94)});
        zipf.push_back(1.0 / (i + 1));
    }
    std::discrete_distribution<size_t> pickkanji(zipf.begin(), zipf.end());
    auto character = [&]() -> const std::string& {
        unsigned k = rng() % 100;
        if (k < 55) return hira[rng() % hira.size()];
        if (k < 65) return kata[rng() % kata.size()];
        return kanji[pickkanji(rng)];
    };
    std::string doc = "%!PS-Adobe-2.0\n%%DocumentFonts: Times-Roman dot24\n%%EndComments\n";
    for (int page = 1; doc.size() < docbytes; ++page) {
        doc += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\nsave\n";
        for (int line = 0; line < 40; ++line) {
            const std::string y = std::to_string(750 - line * 18);
            int kind = static_cast<int>(rng() % 10);
            if (kind == 0) {
                doc += "/Times-Roman findfont 10 scalefont setfont 72 " + y +
                       " moveto (Plain text in a printer font, line " + std::to_string(line) +
                       ") show\n";
                continue;
            }
            doc += "/dot24 findfont 16 scalefont setfont 72 " + y + " moveto (";
            if (kind == 1) doc += "\x1b$B4A;z$+$J\x1b(B";
            if (kind == 2) doc += "\x8e\xb1\x8e\xb2\x8e\xb3";
            for (int i = 0; i < 25; ++i) doc += character();
            doc += ") show\n";
        }
        doc += "restore showpage\n";
    }
    return doc + "%%Trailer\n";
}

// The time of one run of a shell command.
double seconds(const std::string& cmd) {
    auto t0 = std::chrono::steady_clock::now();
    int st = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "bench_psfilter: \"%s\" failed\n", cmd.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/bench-psfilter-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("bench_psfilter: mkdtemp");
        return 1;
    }
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "kanji");
    std::mt19937 rng(7);
    writefont(root / "kanji" / "dot24", 24, rng);
    const std::string doc = document(rng);
    const std::filesystem::path in = root / "doc.ps";
    {
        FILE* f = std::fopen(in.c_str(), "wb");
        if (!f || std::fwrite(doc.data(), 1, doc.size(), f) != doc.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "bench_psfilter: cannot write %s\n", in.c_str());
            return 1;
        }
    }
    const std::string doraku = std::string(BIN_DIR) + "/doraku";
    const double mb = static_cast<double>(doc.size()) / 1e6;
    std::string out = (root / "out.ps").string();
    if (std::system(
            ("DOSROOT=" + root.string() + " " + doraku + " " + in.string() + " >" + out).c_str()) !=
        0) {
        std::fprintf(stderr, "bench_psfilter: %s failed on %s\n", doraku.c_str(), in.c_str());
        return 1;
    }
    const double outmb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);

    // The three commands take turns, so that a change in the load of the
    // machine falls on all of them alike.
    double tf = 1e30, tc = 1e30, ti = 1e30;
    for (int i = 0; i < runs; ++i) {
        tf = std::min(tf, seconds("DOSROOT=" + root.string() + " " + doraku + " " + in.string() +
                                  " >/dev/null"));
        tc = std::min(tc, seconds("cat " + in.string() + " >/dev/null"));
        ti = std::min(ti, seconds("iconv -f EUC-JP -t UTF-8 " + in.string() + " >/dev/null"));
    }
    std::printf("input %.1f MB (output of doraku %.1f MB), best of %d rounds\n", mb, outmb, runs);
    std::printf("doraku %8.1f MB/s   (writing %.1f MB/s of output)\n", mb / tf, outmb / tf);
    std::printf("cat    %8.1f MB/s   doraku/cat   %.3f\n", mb / tc, tc / tf);
    std::printf("iconv  %8.1f MB/s   doraku/iconv %.3f (target: at least 1)\n", mb / ti, ti / tf);
    if (!std::getenv("BENCH_KEEP"))
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
