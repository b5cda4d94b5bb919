/*
 * Finds the line of one kanji in the text of a KANJIDIC file, splits it into an entry and turns
 * that entry into display text. The line found is a view into the caller's text, so that text must
 * outlive it, while parsing copies what it keeps into the entry. The summary puts the figures
 * last, in brackets, and drops the brackets when no figure is known.
 */
#include "kanjidic.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : sep) + x;
    return s;
}

}  // namespace

bool parse_kanjidic_line(std::string_view line, KanjidicEntry* e) {
    *e = KanjidicEntry();
    // The entry is already reset here, so a refused line leaves it empty and not with old values.
    if (line.size() < 2 || (unsigned char)line[0] < 0x80) return false;
    e->kanji = std::string(line.substr(0, 2));
    bool names = false;
    size_t p = 2;
    while (p < line.size()) {
        while (p < line.size() && line[p] == ' ') ++p;
        if (p >= line.size()) break;
        if (line[p] == '{') {
            size_t end = line.find('}', p);
            if (end == std::string_view::npos) end = line.size();
            e->meanings.emplace_back(line.substr(p + 1, end - p - 1));
            // With no closing brace, end is the line's size and p goes one past it, which ends the
            // loop.
            p = end + 1;
            continue;
        }
        size_t end = line.find(' ', p);
        if (end == std::string_view::npos) end = line.size();
        std::string_view f = line.substr(p, end - p);
        p = end;
        // The field has at least one byte, since p stood on a character other than a space.
        unsigned char c = (unsigned char)f[0];
        if (c == 'T' && f.size() == 2) {
            names = true;
        } else if (c >= 0x80 || c == '-') {
            size_t k = c == '-' ? 1 : 0;
            if (names || k >= f.size()) continue;
            unsigned char first = (unsigned char)f[k];
            if (first == 0xA5)
                e->on.emplace_back(f);
            else if (first == 0xA4)
                e->kun.emplace_back(f);
        } else if (f.size() >= 2 && std::isdigit((unsigned char)f[1])) {
            int v = std::atoi(std::string(f.substr(1)).c_str());
            // Zero marks a count not yet seen: "S11 S12" keeps 11, while a repeated G, F or J
            // overwrites.
            if (c == 'S' && e->strokes == 0) e->strokes = v;
            if (c == 'G') e->grade = v;
            if (c == 'F') e->frequency = v;
            if (c == 'J') e->jlpt = v;
        }
    }
    return true;
}

std::string_view find_kanjidic_line(std::string_view text, std::string_view kanji) {
    if (kanji.size() != 2) return {};
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, kanji) == 0 && at + 2 < text.size() && text[at + 2] == ' ') {
            size_t end = text.find('\n', at);
            std::string_view l = text.substr(at, end == std::string_view::npos ? end : end - at);
            while (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            return l;
        }
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) break;
        // Only line starts are compared, so the same two bytes inside a reading never match.
        at = nl + 1;
    }
    return {};
}

std::string kanjidic_figures(const KanjidicEntry& e) {
    std::string figures;
    auto add = [&](const char* name, int v) {
        if (v > 0)
            figures += std::string(figures.empty() ? "" : ", ") + name + " " + std::to_string(v);
    };
    add("strokes", e.strokes);
    add("grade", e.grade);
    add("frequency", e.frequency);
    add("JLPT", e.jlpt);
    return figures;
}

std::string kanjidic_summary(const KanjidicEntry& e) {
    std::string s =
        e.kanji + "  " + join(e.on, " ") + "  " + join(e.kun, " ") + "  " + join(e.meanings, ", ");
    std::string f = kanjidic_figures(e);
    if (!f.empty()) s += "  (" + f + ")";
    return s;
}
