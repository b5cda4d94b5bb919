// The filter and the printer, each next to a peer measured in the same run.
//
// Throughput: the filter on a generated 50 MB document of many pages with
// Japanese in most strings, next to cat (the limit) and iconv from EUC-JP to
// UTF-8 on the same file (the target to beat).
//
// Printing: a document of real Japanese text (the lines of the Japanese
// manual pages) in a dot24 font, 20 and 400 pages, filtered with -c and
// turned into PDF by Ghostscript, next to the same document with every
// Japanese string replaced by ASCII of the same byte length in Courier; and
// the size of the -c output next to its input.
//
// Plain text: doraku -t next to paps on the same text file, the time of the
// layout, the size of its output and the time of Ghostscript's pdfwrite of
// it; and the outline glyphs of -o, their pdfwrite time beside the ASCII
// document's and at 2,000 pages beside 400.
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

// The lines of the Japanese manual pages in EUC-JP that hold Japanese text,
// cut to at most maxline bytes on a character boundary.
std::vector<std::string> manuallines() {
    constexpr size_t maxline = 70;  // about 35 characters: a line of a page at 14 points
    std::vector<std::string> lines;
    FILE* in = popen(
        "for f in /usr/share/man/ja/man*/*; do zcat -f \"$f\" 2>/dev/null; done | "
        "iconv -c -f UTF-8 -t EUC-JP 2>/dev/null",
        "r");
    if (!in) return lines;
    char buf[8192];
    while (std::fgets(buf, sizeof buf, in)) {
        std::string l(buf), cut;
        bool japanese = false, usable = true;
        for (size_t i = 0; i < l.size() && usable; ++i) {
            unsigned char c = static_cast<unsigned char>(l[i]);
            if (c == '\n' || c == '\r') break;
            if (c == 0x8E || c == 0x8F || c < 0x20 || c == 0x7F) {
                usable = c == '\t';
                continue;
            }
            size_t n = c >= 0x80 ? 2 : 1;
            if (cut.size() + n > maxline || i + n > l.size()) break;
            japanese |= c >= 0x80;
            cut.append(l, i, n);
            i += n - 1;
        }
        if (usable && japanese) lines.push_back(cut);
    }
    pclose(in);
    return lines;
}

// A page-structured document of the lines: each line one string shown in
// font, with "(", ")" and "\" escaped.  With ascii, every byte of Japanese
// becomes an "x".
std::string textdocument(const std::vector<std::string>& lines, int pages, const char* font,
                         bool ascii) {
    std::string doc = std::string("%!PS-Adobe-2.0\n%%DocumentFonts: ") + font +
                      "\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    size_t next = 0;
    for (int page = 1; page <= pages; ++page) {
        doc += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\nsave\n/" + font +
               " findfont 14 scalefont setfont\n";
        for (int line = 0; line < 48; ++line) {
            const std::string& l = lines[next++ % lines.size()];
            doc += "40 " + std::to_string(760 - line * 15) + " moveto (";
            for (char c : l) {
                if (c == '(' || c == ')' || c == '\\') doc += '\\';
                doc += ascii && static_cast<unsigned char>(c) >= 0x80 ? 'x' : c;
            }
            doc += ") show\n";
        }
        doc += "restore showpage\n";
    }
    return doc + "%%Trailer\n%%EOF\n";
}

void writefile(const std::filesystem::path& p, const std::string& text) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "bench_psfilter: cannot write %s\n", p.c_str());
        std::exit(1);
    }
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
    writefile(in, doc);
    const std::string doraku = "DOSROOT=" + root.string() + " " + std::string(BIN_DIR) + "/doraku";
    const double mb = static_cast<double>(doc.size()) / 1e6;
    std::string out = (root / "out.ps").string();
    seconds(doraku + " " + in.string() + " >" + out);
    const double outmb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    seconds(doraku + " -c " + in.string() + " >" + out);
    const double coutmb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);

    // The commands take turns, so that a change in the load of the machine
    // falls on all of them alike.
    double tf = 1e30, tcf = 1e30, tc = 1e30, ti = 1e30;
    for (int i = 0; i < runs; ++i) {
        tcf = std::min(tcf, seconds(doraku + " -c " + in.string() + " >/dev/null"));
        tf = std::min(tf, seconds(doraku + " " + in.string() + " >/dev/null"));
        tc = std::min(tc, seconds("cat " + in.string() + " >/dev/null"));
        ti = std::min(ti, seconds("iconv -f EUC-JP -t UTF-8 " + in.string() + " >/dev/null"));
    }
    std::printf("throughput: input %.1f MB, best of %d rounds\n", mb, runs);
    std::printf("doraku -c %7.1f MB/s  %.3f s  (output %.1f MB)\n", mb / tcf, tcf, coutmb);
    std::printf("doraku    %7.1f MB/s  %.3f s  (output %.1f MB)\n", mb / tf, tf, outmb);
    std::printf("cat       %7.1f MB/s  %.3f s\n", mb / tc, tc);
    std::printf("iconv     %7.1f MB/s  %.3f s\n", mb / ti, ti);
    std::printf("doraku -c / iconv: %.2f (target: at least 1.5)   doraku / iconv: %.2f\n", ti / tcf,
                ti / tf);

    const std::vector<std::string> lines = manuallines();
    if (lines.empty()) {
        std::printf("printing: skipped, no Japanese manual pages (package manpages-ja)\n");
    } else if (std::system("gs --version >/dev/null 2>&1") != 0) {
        std::printf("printing: skipped, no Ghostscript (package ghostscript)\n");
    } else {
        auto pdf = [&](const std::filesystem::path& ps) {
            return seconds("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" +
                           (root / "out.pdf").string() + " " + ps.string() + " >/dev/null");
        };
        double t400 = 0, tascii = 0, t20 = 0;
        size_t in400 = 0, out400 = 0;
        for (int pages : {20, 400}) {
            const std::filesystem::path kanji = root / "text.ps", ascii = root / "ascii.ps",
                                        filtered = root / "text.c.ps";
            const std::string text = textdocument(lines, pages, "dot24", false);
            writefile(kanji, text);
            writefile(ascii, textdocument(lines, pages, "Courier", true));
            seconds(doraku + " -c " + kanji.string() + " >" + filtered.string());
            double t = pdf(filtered);
            if (pages == 20) {
                t20 = t;
                continue;
            }
            t400 = t;
            tascii = pdf(ascii);
            in400 = text.size();
            out400 = std::filesystem::file_size(filtered);
        }
        std::printf("printing: %zu lines of the Japanese manual pages, 48 a page, dot24\n",
                    lines.size());
        std::printf("gs pdfwrite, doraku -c, 400 pages  %7.2f s\n", t400);
        std::printf(
            "gs pdfwrite, ASCII in Courier, 400  %7.2f s   ratio %.2f (target: at most 3)\n",
            tascii, t400 / tascii);
        std::printf(
            "gs pdfwrite, doraku -c, 20 pages   %7.2f s   400/20 %.2f (target: at most 25)\n", t20,
            t400 / t20);
        std::printf(
            "doraku -c output %zu bytes, input %zu bytes: %.2f times (target: at most 2.5)\n",
            out400, in400, static_cast<double>(out400) / static_cast<double>(in400));
        // Outlines: the same document with -o, 400 and 2,000 pages.
        double to400 = 0, to2000 = 0;
        size_t oout400 = 0;
        for (int pages : {400, 2000}) {
            const std::filesystem::path kanji = root / "text.ps", filtered = root / "text.o.ps";
            writefile(kanji, textdocument(lines, pages, "dot24", false));
            seconds(doraku + " -o " + kanji.string() + " >" + filtered.string());
            (pages == 400 ? to400 : to2000) = pdf(filtered);
            if (pages == 400) oout400 = std::filesystem::file_size(filtered);
        }
        std::printf(
            "gs pdfwrite, doraku -o, 400 pages  %7.2f s   / ASCII in Courier %.2f (target: at "
            "most 3)  output %zu bytes\n",
            to400, to400 / tascii, oout400);
        std::printf(
            "gs pdfwrite, doraku -o, 2000 pages %7.2f s   2000/400 %.2f (target: at most 6)\n",
            to2000, to2000 / to400);
    }
    if (!lines.empty() && std::system("paps --help >/dev/null 2>&1") == 0 &&
        std::system("gs --version >/dev/null 2>&1") == 0) {
        // Plain text: doraku -t next to paps on the same UTF-8 file of
        // manual-page lines, enough for 400 pages of doraku -t (62 lines a
        // page of A4 at 10 points, with the header); both at 10 points with
        // a header.
        std::string text;
        for (size_t i = 0; i < 400 * 62; ++i) text += lines[i % lines.size()] + "\n";
        const std::filesystem::path euc = root / "text.euc", utf8 = root / "text.txt",
                                    mine = root / "text.t.ps", theirs = root / "text.paps.ps";
        writefile(euc, text);
        seconds("iconv -f EUC-JP -t UTF-8 " + euc.string() + " >" + utf8.string());
        const std::string tcmd = doraku + " -t -p a4 " + utf8.string() + " >" + mine.string();
        const std::string pcmd = "paps --paper=a4 --header --font='Monospace 10' " + utf8.string() +
                                 " >" + theirs.string() + " 2>/dev/null";
        std::vector<double> tt, tp;
        for (int i = 0; i < runs; ++i) {
            tt.push_back(seconds(tcmd));
            tp.push_back(seconds(pcmd));
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        auto pages = [](const std::filesystem::path& ps) {
            std::string cmd = "grep -c '^%%Page:' " + ps.string();
            FILE* p = popen(cmd.c_str(), "r");
            int n = 0;
            if (p && std::fscanf(p, "%d", &n) != 1) n = 0;
            if (p) pclose(p);
            return n;
        };
        auto pdf = [&](const std::filesystem::path& ps) {
            return seconds("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" +
                           (root / "out.pdf").string() + " " + ps.string() + " >/dev/null");
        };
        const double mt = median(tt), mp = median(tp);
        const double st = static_cast<double>(std::filesystem::file_size(mine)) / 1e6,
                     sp = static_cast<double>(std::filesystem::file_size(theirs)) / 1e6;
        const double gt = pdf(mine), gp = pdf(theirs);
        std::printf("plain text: %zu lines of manual pages in UTF-8, median of %d runs\n",
                    400 * 62ul, runs);
        std::printf("doraku -t  %7.3f s  %6.2f MB  %d pages  pdfwrite %7.2f s\n", mt, st,
                    pages(mine), gt);
        std::printf("paps       %7.3f s  %6.2f MB  %d pages  pdfwrite %7.2f s\n", mp, sp,
                    pages(theirs), gp);
        std::printf(
            "doraku -t / paps: time %.2f (target: at most 0.5), size %.2f (at most 0.5), "
            "pdfwrite %.3f (at most 0.1)\n",
            mt / mp, st / sp, gt / gp);
    }
    if (!std::getenv("BENCH_KEEP"))
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
