// The learned choices: readings in the order of their last choice, with an
// index by reading.
#include "learn.h"

#include <algorithm>
#include <cassert>
#include <list>
#include <unordered_map>

namespace {

struct Choice {
    std::string reading;
    std::string candidate;
};

struct LearnState {
    std::list<Choice> order;  // oldest choice first
    std::unordered_map<std::string_view, std::list<Choice>::iterator> by_reading;
    std::string path;
    LearnFiles files;
    std::string damaged;  // bytes of the last damaged file seen, already set aside
};
LearnState ls;

// Why a field cannot be stored, or nullptr when it can.
const char* field_fault(std::string_view f) {
    if (f.empty()) return "an empty field";
    if (f.size() > kLearnFieldMax) return "a field over 255 bytes";
    for (unsigned char c : f)
        if (c < 0x20 || c == 0x7F) return "a control byte";
    return nullptr;
}

void forget(std::list<Choice>::iterator it) {
    ls.by_reading.erase(it->reading);
    ls.order.erase(it);
}

void put(std::string_view reading, std::string_view candidate) {
    auto found = ls.by_reading.find(reading);
    if (found != ls.by_reading.end()) forget(found->second);
    ls.order.push_back(Choice{std::string(reading), std::string(candidate)});
    auto it = std::prev(ls.order.end());
    ls.by_reading.emplace(it->reading, it);
    if (ls.order.size() > kLearnMax) forget(ls.order.begin());
    assert(ls.order.size() == ls.by_reading.size());
}

std::string file_bytes() {
    std::string out;
    for (const Choice& c : ls.order) {
        out += c.reading;
        out += '\t';
        out += c.candidate;
        out += '\n';
    }
    return out;
}

// Reads the lines of bytes into the store; the first fault with its line
// number in *fault otherwise (the store then holds the lines before it).
bool parse_lines(std::string_view bytes, std::string* fault) {
    size_t line = 0;
    while (!bytes.empty()) {
        ++line;
        size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            *fault = "line " + std::to_string(line) + " has no line end";
            return false;
        }
        std::string_view l = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        size_t tab = l.find('\t');
        if (tab == std::string_view::npos) {
            *fault = "line " + std::to_string(line) + " has no TAB";
            return false;
        }
        const char* f = field_fault(l.substr(0, tab));
        if (f == nullptr) f = field_fault(l.substr(tab + 1));
        if (f != nullptr) {
            *fault = "line " + std::to_string(line) + " has " + f;
            return false;
        }
        put(l.substr(0, tab), l.substr(tab + 1));
    }
    return true;
}

// Makes the store the choices of bytes: true when they parse; else the
// store is as it was and *fault says why.
bool parse(std::string_view bytes, std::string* fault) {
    std::vector<Choice> kept(ls.order.begin(), ls.order.end());
    ls.order.clear();
    ls.by_reading.clear();
    if (parse_lines(bytes, fault)) return true;
    ls.order.clear();
    ls.by_reading.clear();
    for (const Choice& c : kept) put(c.reading, c.candidate);
    return false;
}

// Keeps the damaged bytes under the first free name of path.bad,
// path.bad.1, ...; that name, or an empty one with *reason.
std::string set_aside(std::string_view bytes, std::string* reason) {
    for (int n = 0; n < kLearnBadMax; ++n) {
        std::string name = ls.path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        bool exists = false;
        if (ls.files.create(name, bytes, &exists, reason)) return name;
        if (!exists) return {};
    }
    *reason = "no free name up to " + ls.path + ".bad." + std::to_string(kLearnBadMax - 1);
    return {};
}

}  // namespace

void learn_reset() { ls = LearnState{}; }

bool learn_start(const std::string& path, std::string_view bytes, LearnFiles files,
                 std::string* message) {
    learn_reset();
    ls.path = path;
    ls.files = std::move(files);
    std::string fault;
    if (parse(bytes, &fault)) return true;
    std::string reason;
    std::string kept = set_aside(bytes, &reason);
    std::string said = path + " is damaged (" + fault + "): ";
    if (kept.empty()) {
        // Writing choices there would replace a file that is kept nowhere.
        ls.files = LearnFiles{};
        said += "can't set it aside (" + reason + "); nothing is learned this time";
    } else {
        ls.damaged = bytes;
        said += "set aside as " + kept + "; learned choices start afresh";
    }
    if (message != nullptr) *message = said;
    return false;
}

bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message) {
    const char* f = field_fault(reading);
    if (f == nullptr) f = field_fault(candidate);
    if (f != nullptr) {
        if (message != nullptr) *message = std::string("Not learned: ") + f;
        return false;
    }
    if (!ls.files.update) {
        put(reading, candidate);
        return true;
    }
    std::string note, failure;
    auto merge = [&](std::string& bytes) {
        std::string fault;
        // What the file holds now is the base: choices another editor made
        // meanwhile stay.  A damaged file not seen before is kept first.
        if (!parse(bytes, &fault) && bytes != ls.damaged) {
            std::string reason;
            std::string kept = set_aside(bytes, &reason);
            if (kept.empty()) {
                failure = ls.path + " is damaged (" + fault + ") and can't be set aside (" +
                          reason + "); it is left as it is";
                return false;
            }
            ls.damaged = bytes;
            note = ls.path + " was damaged (" + fault + "): set aside as " + kept;
        }
        put(reading, candidate);
        bytes = file_bytes();
        return true;
    };
    std::string reason;
    bool written = ls.files.update(ls.path, merge, &reason);
    put(reading, candidate);  // learned for this session, whatever became of the file
    if (!written || !failure.empty()) {
        if (message != nullptr)
            *message = !failure.empty() ? failure : "Can't write " + ls.path + ": " + reason;
        return false;
    }
    if (message != nullptr) *message = note;
    return true;
}

std::string_view learn_lookup(std::string_view reading) {
    auto found = ls.by_reading.find(reading);
    return found == ls.by_reading.end() ? std::string_view() : found->second->candidate;
}

void learn_reorder(std::string_view reading, std::vector<std::string>& candidates) {
    std::string_view chosen = learn_lookup(reading);
    if (chosen.empty()) return;
    auto it = std::find(candidates.begin(), candidates.end(), chosen);
    if (it != candidates.end()) std::rotate(candidates.begin(), it, it + 1);
}

size_t learn_count() { return ls.order.size(); }
