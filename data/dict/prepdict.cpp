// Prepares the editor's dictionary files from the Debian dictionary packages.
//
//   prepdict main  SKK-JISYO OUT        main dictionary (candidate lines)
//   prepdict glosa EDICT OUT            glosa file (glosa lines)
//   prepdict token EDICT SKK-JISYO OUT  token dictionary (glosa lines of kanji
//                                       words with their readings)
//
// Input and output are EUC-JP.  Every output line fits the editor's records:
// lines of at most 511 bytes with their LF, keys and candidates of at most 29
// bytes and 120 candidates a line, headwords and readings of at most 39
// bytes, meanings of at most 99 bytes and 40 a line.  Lines holding the bytes
// 0x8E or 0x8F (half-width kana, JIS X 0212) are dropped.  Each output is
// written under a temporary name and renamed when complete.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atomicfile.h"
#include "dictformat.h"
#include "outfile.h"

namespace {

using Lines = std::vector<std::string>;

bool read_lines(const char* path, Lines* out) {
    std::string why;
    FILE* fp = open_regular(path, "rb", &why);
    if (fp == nullptr) {
        std::fprintf(stderr, "prepdict: cannot open %s: %s\n", path, why.c_str());
        return false;
    }
    std::string cur;
    int c;
    while ((c = getc(fp)) != EOF) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            out->push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(c));
        }
    }
    if (!cur.empty()) out->push_back(cur);
    bool ok = !std::ferror(fp);
    std::fclose(fp);
    if (!ok) std::fprintf(stderr, "prepdict: error reading %s\n", path);
    return ok;
}

bool write_lines(const char* path, const Lines& lines) {
    OutFile out;
    if (!out_create(&out, path)) {
        std::fprintf(stderr, "prepdict: cannot create %s.tmpXXXXXX\n", path);
        return false;
    }
    for (const std::string& l : lines) {
        if (std::fwrite(l.data(), 1, l.size(), out.fp) != l.size() ||
            std::fputc('\n', out.fp) == EOF) {
            out.failed = true;
            break;
        }
    }
    if (!out_commit(&out)) {
        std::fprintf(stderr, "prepdict: cannot write %s\n", path);
        return false;
    }
    return true;
}

unsigned char ub(char c) { return static_cast<unsigned char>(c); }

bool has_ss23(const std::string& s) {
    for (char c : s)
        if (ub(c) == 0x8E || ub(c) == 0x8F) return true;
    return false;
}

// Well-formed text: printable ASCII and whole EUC-JP two-byte characters.
bool clean_text(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = ub(s[i]);
        if (b >= 0xA1 && b <= 0xFE) {
            if (i + 1 >= s.size() || ub(s[i + 1]) < 0xA1 || ub(s[i + 1]) > 0xFE) return false;
            ++i;
        } else if (b < 0x20 || b > 0x7E) {
            return false;
        }
    }
    return true;
}

bool is_hiragana_at(const std::string& s, size_t i) {
    return i + 1 < s.size() && ub(s[i]) == 0xA4 && ub(s[i + 1]) >= 0xA1 && ub(s[i + 1]) <= 0xF3;
}

// A key the editor can look up: hiragana with an optional okurigana letter,
// or a plain ASCII word (typed in ascii mode).  Keys of numeric templates
// ("#") and of prefixes and suffixes (">") are not.
bool usable_key(const std::string& key) {
    if (key.empty() || key.size() > size_t(kKeyMax)) return false;
    if (ub(key[0]) < 0x80) {
        for (char c : key)
            if (ub(c) <= 0x20 || ub(c) > 0x7E || c == '#' || c == '>' || c == '/' || c == ';')
                return false;
        return key[0] != '!';  // "!!" is our own first line
    }
    size_t i = 0;
    while (i < key.size() && is_hiragana_at(key, i)) i += 2;
    if (i == 0) return false;
    if (i == key.size()) return true;
    return i + 1 == key.size() && key[i] >= 'a' && key[i] <= 'z';
}

struct Entry {
    std::string key;
    std::vector<std::string> cands;
};

// Parses the SKK file into entries whose keys and candidates fit.
bool load_skk(const char* path, std::vector<Entry>* out) {
    Lines lines;
    if (!read_lines(path, &lines)) return false;
    std::set<std::string> seen;
    for (const std::string& l : lines) {
        if (l.empty() || l[0] == ';' || has_ss23(l)) continue;
        size_t blank = l.find(' ');
        if (blank == std::string::npos || blank + 1 >= l.size() || l[blank + 1] != '/') continue;
        Entry e;
        e.key = l.substr(0, blank);
        if (!usable_key(e.key) || seen.count(e.key)) continue;
        size_t i = blank + 2;
        size_t line_len = e.key.size() + 2 + 1;  // key " /" ... LF
        while (i < l.size()) {
            size_t stop = l.find('/', i);
            if (stop == std::string::npos) break;
            std::string c = l.substr(i, stop - i);
            i = stop + 1;
            size_t semi = c.find(';');
            if (semi != std::string::npos) c.resize(semi);  // annotation
            if (c.empty() || c[0] == '(' || c.find('[') != std::string::npos) continue;
            if (c.size() > size_t(kCandMax) || !clean_text(c)) continue;
            if (std::find(e.cands.begin(), e.cands.end(), c) != e.cands.end()) continue;
            if (e.cands.size() >= size_t(kMaxCands) ||
                line_len + c.size() + 1 > size_t(kDictLineMax))
                break;
            line_len += c.size() + 1;
            e.cands.push_back(c);
        }
        if (e.cands.empty()) continue;
        seen.insert(e.key);
        out->push_back(std::move(e));
    }
    return true;
}

int prepare_main(const char* skk, const char* out) {
    std::vector<Entry> entries;
    if (!load_skk(skk, &entries)) return 1;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int ia = index_byte(a.key.c_str(), MAIN_RULE), ib = index_byte(b.key.c_str(), MAIN_RULE);
        if (ia != ib) return ia < ib;
        return a.key < b.key;
    });
    Lines lines;
    // The line at offset 0 can never be reached through an index, so the file
    // starts with a line of its own.
    lines.push_back("!! /SKK-JISYO.L/");
    for (const Entry& e : entries) {
        std::string l = e.key + " /";
        for (const std::string& c : e.cands) l += c + "/";
        lines.push_back(l);
    }
    return write_lines(out, lines) ? 0 : 1;
}

struct Glosa {
    std::string head, reading;
    std::vector<std::string> meanings;
};

// Splits a glosa line; false when it does not fit the editor's glosa record.
bool split_glosa(const std::string& l, Glosa* g) {
    if (l.size() + 1 > size_t(kDictLineMax) || has_ss23(l)) return false;
    size_t blank = l.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    g->head = l.substr(0, blank);
    size_t i = blank + 1;
    g->reading.clear();
    if (i < l.size() && l[i] == '[') {
        size_t close = l.find(']', i);
        if (close == std::string::npos) return false;
        g->reading = l.substr(i + 1, close - i - 1);
        i = close + 1;
    }
    size_t slash = l.find('/', i);
    if (slash == std::string::npos || l.back() != '/') return false;
    g->meanings.clear();
    i = slash + 1;
    while (i < l.size()) {
        size_t stop = l.find('/', i);
        std::string m = l.substr(i, stop - i);
        i = stop + 1;
        g->meanings.push_back(m);
    }
    if (g->head.size() > size_t(kHeadMax) || g->reading.size() > size_t(kReadingMax)) return false;
    if (g->meanings.size() > size_t(kMaxMeanings)) return false;
    for (const std::string& m : g->meanings)
        if (m.size() > size_t(kMeaningMax)) return false;
    return true;
}

int prepare_glosa(const char* edict, const char* out) {
    Lines in, lines;
    if (!read_lines(edict, &in)) return 1;
    Glosa g;
    for (const std::string& l : in)
        if (split_glosa(l, &g)) lines.push_back(l);
    return write_lines(out, lines) ? 0 : 1;
}

// A kanji word: whole two-byte characters, the first a kanji (row 16 up).
bool kanji_word(const std::string& w) {
    if (w.size() < 2 || w.size() % 2 != 0 || ub(w[0]) < 0xB0 || ub(w[0]) > 0xF4) return false;
    for (char c : w)
        if (ub(c) < 0xA1 || ub(c) > 0xFE) return false;
    return true;
}

int prepare_token(const char* edict, const char* skk, const char* out) {
    Lines in;
    if (!read_lines(edict, &in)) return 1;
    std::vector<std::pair<std::string, std::string>> lines;  // headword, whole line
    std::set<std::pair<std::string, std::string>> have;      // headword, reading
    Glosa g;
    for (const std::string& l : in) {
        if (!split_glosa(l, &g) || g.reading.empty() || !kanji_word(g.head)) continue;
        lines.emplace_back(g.head, l);
        have.emplace(g.head, g.reading);
    }
    // Kanji words of the main dictionary that the glosa data lacks, with an
    // empty meaning list.
    std::vector<Entry> entries;
    if (!load_skk(skk, &entries)) return 1;
    for (const Entry& e : entries) {
        if (ub(e.key[0]) < 0x80 || ub(e.key.back()) < 0x80 || e.key.size() > size_t(kReadingMax))
            continue;
        for (const std::string& c : e.cands) {
            if (c.size() < 4 || !kanji_word(c) || have.count({c, e.key})) continue;
            have.emplace(c, e.key);
            lines.emplace_back(c, c + " [" + e.key + "] /");
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Lines outl;
    outl.reserve(lines.size() + 1);
    // As in the main dictionary, the line at offset 0 is one of our own.
    outl.push_back("!! [!!] /");
    for (auto& p : lines) outl.push_back(std::move(p.second));
    return write_lines(out, outl) ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: prepdict main SKK-JISYO OUT\n"
                 "       prepdict glosa EDICT OUT\n"
                 "       prepdict token EDICT SKK-JISYO OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "main") == 0) return prepare_main(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "glosa") == 0) return prepare_glosa(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "token") == 0)
        return prepare_token(argv[2], argv[3], argv[4]);
    return usage();
}
