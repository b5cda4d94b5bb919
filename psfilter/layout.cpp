#include "layout.h"

#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "filecode.h"

namespace {

constexpr Paper papers[] = {
    {"a4", 595, 842}, {"a3", 842, 1191},    {"a5", 420, 595},     {"b4", 729, 1032},
    {"b5", 516, 729}, {"letter", 612, 792}, {"legal", 612, 1008},
};

constexpr double margin = 36;       // points on every side: half an inch
constexpr double lineheight = 1.2;  // of the font size
constexpr const char* dotfont = "dot24";

// One character of a line: its bytes in the text, its width in columns (a
// tab's depends on where it stands) and what the line-breaking rules make
// of it.
struct Cell {
    size_t off;
    uint8_t len;
    uint8_t cols;
    bool tab;
    bool word;     // an ASCII character of a word, kept whole where it fits
    bool nostart;  // may not begin a line
    bool noend;    // may not end a line
};

// The EUC-JP codes that may not begin a line (closing brackets, the
// ideographic comma and full stop, the prolonged sound mark, small kana,
// iteration marks) and those that may not end one (opening brackets).
struct BreakRules {
    std::array<bool, 65536> nostart{}, noend{};
    BreakRules() {
        mark(
            u8"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》’”"
            u8"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ",
            &nostart);
        mark(u8"（［｛「『【〔〈《‘“", &noend);
    }
    static void mark(const char8_t* utf8, std::array<bool, 65536>* set) {
        std::string euc;
        utf8_to_euc(reinterpret_cast<const char*>(utf8), &euc);
        for (size_t i = 0; i + 1 < euc.size(); i += 2)
            (*set)[static_cast<unsigned char>(euc[i]) << 8 |
                   static_cast<unsigned char>(euc[i + 1])] = true;
    }
};

const BreakRules& rules() {
    static const BreakRules r;
    return r;
}

bool asciinostart(char c) {
    return std::string_view(")]},.!?:;%").find(c) != std::string_view::npos;
}
bool asciinoend(char c) { return c == '(' || c == '[' || c == '{'; }

// Half-width katakana (0x8E and a byte): the marks that may not begin a line.
bool kananostart(unsigned char b) { return b == 0xA1 || (b >= 0xA3 && b <= 0xB0) || b >= 0xDE; }

// The cells of one line of text (no line end in it).
std::vector<Cell> cells(std::string_view line) {
    std::vector<Cell> out;
    const BreakRules& r = rules();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    for (size_t i = 0; i < line.size();) {
        const unsigned char b = p[i];
        Cell c{i, 1, 1, false, false, false, false};
        if (b == '\t') {
            c.tab = true;
            c.cols = 0;
        } else if (b < 0x20 || b == 0x7F) {
            ++i;  // a control character takes no room and prints nothing
            continue;
        } else if (b < 0x80) {
            c.word = b != ' ';
            c.nostart = asciinostart(static_cast<char>(b));
            c.noend = asciinoend(static_cast<char>(b));
        } else if (b == 0x8E && i + 1 < line.size()) {
            c.len = 2;
            c.cols = 2;
            c.nostart = kananostart(p[i + 1]);
            c.noend = p[i + 1] == 0xA2;
        } else if (b == 0x8F && i + 2 < line.size()) {
            c.len = 3;
            c.cols = 2;
        } else {
            c.len = i + 1 < line.size() ? 2 : 1;
            c.cols = 2;
            if (c.len == 2) {
                const unsigned code = b << 8 | p[i + 1];
                c.nostart = r.nostart[code];
                c.noend = r.noend[code];
            }
        }
        out.push_back(c);
        i += c.len;
    }
    return out;
}

int width(const Cell& c, int col) { return c.tab ? tabwidth - col % tabwidth : c.cols; }

// Appends the text of cells [from, to) to out, tabs as blanks.
void emit(std::string_view line, const std::vector<Cell>& cs, size_t from, size_t to,
          std::vector<std::string>* out) {
    std::string s;
    int col = 0;
    for (size_t i = from; i < to; ++i) {
        const int w = width(cs[i], col);
        if (cs[i].tab)
            s.append(static_cast<size_t>(w), ' ');
        else
            s.append(line.substr(cs[i].off, cs[i].len));
        col += w;
    }
    out->push_back(std::move(s));
}

// Wraps one line of text at columns.
void wrap(std::string_view line, int columns, std::vector<std::string>* out) {
    const std::vector<Cell> cs = cells(line);
    const size_t n = cs.size();
    size_t start = 0;
    if (n == 0) out->push_back("");
    while (start < n) {
        int col = 0;
        size_t i = start;
        while (i < n && col + width(cs[i], col) <= columns) col += width(cs[i++], col);
        if (i == start) ++i;  // a character wider than the line stands alone
        if (i >= n) {
            emit(line, cs, start, n, out);
            break;
        }
        size_t b = i;
        // An ASCII word that fits on a line goes whole to the next one.
        if (cs[b].word && cs[b - 1].word) {
            size_t ws = b;
            while (ws > start && cs[ws - 1].word) --ws;
            if (ws > start) b = ws;
        }
        // A character that may not begin a line takes the last one of the
        // line with it; one that may not end a line goes to the next.
        for (int k = 0; k < 4 && b > start + 1; ++k) {
            if (cs[b].nostart || cs[b - 1].noend)
                --b;
            else
                break;
        }
        emit(line, cs, start, b, out);
        start = b;
        if (start < n && !cs[start].tab && line[cs[start].off] == ' ')
            ++start;  // the blank at the break
    }
}

// A PostScript string literal of bytes: parentheses and backslashes escaped.
std::string literal(std::string_view s) {
    std::string out = "(";
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

bool paper_parse(const char* name, Paper* paper) {
    for (const Paper& p : papers)
        if (strcasecmp(name, p.name) == 0) {
            *paper = p;
            return true;
        }
    return false;
}

const char* paper_names() { return "a4, a3, a5, b4, b5, letter, legal"; }

Paper paper_from_locale() {
    Paper found = papers[0];
    const char* old = std::setlocale(LC_PAPER, nullptr);
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_PAPER, "")) {
        // glibc gives the paper's size in millimetres.
        const double h = static_cast<double>(
            reinterpret_cast<intptr_t>(nl_langinfo(static_cast<nl_item>(_NL_PAPER_HEIGHT))));
        const double w = static_cast<double>(
            reinterpret_cast<intptr_t>(nl_langinfo(static_cast<nl_item>(_NL_PAPER_WIDTH))));
        double best = 1e9;
        for (const Paper& p : papers) {
            const double d =
                std::fabs(p.width * 25.4 / 72 - w) + std::fabs(p.height * 25.4 / 72 - h);
            if (d < best) {
                best = d;
                found = p;
            }
        }
        std::setlocale(LC_PAPER, saved.c_str());
    }
    return found;
}

std::vector<std::string> layout_lines(std::string_view euc, int columns) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= euc.size()) {
        size_t nl = euc.find('\n', at);
        if (nl == std::string_view::npos) {
            if (at == euc.size()) break;  // the text ended with a line end
            nl = euc.size();
        }
        std::string_view line = euc.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A form feed ends the page where it stands.
        for (size_t ff; (ff = line.find('\f')) != std::string_view::npos;) {
            if (ff > 0) wrap(line.substr(0, ff), columns, &out);
            out.push_back("\f");
            line.remove_prefix(ff + 1);
            if (line.empty()) break;
        }
        if (!line.empty() || euc.substr(at, nl - at).find('\f') == std::string_view::npos)
            wrap(line, columns, &out);
        at = nl + 1;
    }
    return out;
}

std::string layout_text(std::string_view euc, const LayoutOptions& o) {
    const Paper paper = o.paperset ? o.paper : paper_from_locale();
    const double lh = o.size * lineheight;
    const int columns = std::max(1, static_cast<int>((paper.width - 2 * margin) / (o.size / 2)));
    const double headerbase = paper.height - margin - o.size;
    const double bodytop = o.header ? headerbase - 1.5 * lh : paper.height - margin - o.size;
    const int rows = std::max(1, static_cast<int>((bodytop - margin) / lh) + 1);

    const std::vector<std::string> lines = layout_lines(euc, columns);
    // The pages: ranges of lines, a form feed ending one early.
    std::vector<std::pair<size_t, size_t>> pages;
    size_t from = 0, count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "\f") {
            pages.push_back({from, i});
            from = i + 1;
            count = 0;
            continue;
        }
        if (++count > static_cast<size_t>(rows)) {
            pages.push_back({from, i});
            from = i;
            count = 1;
        }
    }
    if (from < lines.size() || pages.empty()) pages.push_back({from, lines.size()});

    std::string name;
    if (!utf8_to_euc(o.name, &name)) name = o.name;
    if (o.name.empty()) name = "(standard input)";
    std::string date = o.date;
    if (date.empty()) {
        std::time_t now = std::time(nullptr);
        char buf[64];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", std::localtime(&now));
        date = buf;
    }

    const std::string sz = number(o.size);
    std::string ps;
    ps.reserve(euc.size() + euc.size() / 8 + 4096);
    ps += "%!PS-Adobe-3.0\n%%Title: " + name +
          "\n%%Creator: doraku -t\n%%DocumentFonts: " + std::string(dotfont) +
          " Courier\n%%Pages: " + std::to_string(pages.size()) + "\n%%BoundingBox: 0 0 " +
          number(paper.width) + " " + number(paper.height) + "\n%%EndComments\n%%BeginProlog\n";
    ps += "/lm " + number(margin) + " def /lh " + number(lh) + " def\n";
    ps += "% string N -: the next line of the page\n";
    ps += "/N { lm currentpoint exch pop lh sub moveto show } bind def\n";
    ps += "% y B -: the body of the page begins one line above y\n";
    ps += "/B { /" + std::string(dotfont) + " findfont " + sz +
          " scalefont setfont lm exch lh add moveto } bind def\n";
    ps += "% name date page H -: the header line\n";
    ps += "/H { /Courier findfont " + sz + " scalefont setfont\n";
    ps += "    dup stringwidth pop " + number(paper.width - margin) + " exch sub " +
          number(headerbase) + " moveto show\n";
    ps += "    dup stringwidth pop " + number(paper.width) + " exch sub 2 div " +
          number(headerbase) + " moveto show\n";
    ps += "    /" + std::string(dotfont) + " findfont " + sz + " scalefont setfont lm " +
          number(headerbase) + " moveto show\n";
    ps += "    lm " + number(headerbase - 0.4 * lh) + " moveto " + number(paper.width - margin) +
          " " + number(headerbase - 0.4 * lh) + " lineto 0.5 setlinewidth stroke } bind def\n";
    ps += "%%EndProlog\n";
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string n = std::to_string(p + 1);
        ps += "%%Page: " + n + " " + n + "\nsave\n";
        if (o.header)
            ps += literal(name) + literal(date) + literal(n + "/" + std::to_string(pages.size())) +
                  "H\n";
        ps += number(bodytop) + " B\n";
        for (size_t i = pages[p].first; i < pages[p].second; ++i) {
            ps += literal(lines[i]);
            ps += "N\n";
        }
        ps += "restore showpage\n";
    }
    ps += "%%Trailer\n%%EOF\n";
    return ps;
}
