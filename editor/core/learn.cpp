// The learned choices: readings in the order of their last choice, with an
// index by reading.
#include "learn.h"

#include <algorithm>
#include <cassert>
#include <list>
#include <unordered_map>

namespace {

// Why a field cannot be stored, or nullptr when it can.
const char* field_fault(std::string_view f) {
    if (f.empty()) return "an empty field";
    if (f.size() > kLearnFieldMax) return "a field over 255 bytes";
    // Read as unsigned, so that the EUC-JP bytes from 0x80 up don't turn negative where char is
    // signed and count as control bytes.
    for (unsigned char c : f)
        if (c < 0x20 || c == 0x7F) return "a control byte";
    return nullptr;
}

}  // namespace

void LearnStore::forget(std::list<Choice>::iterator it) {
    st_.by_reading.erase(it->reading);
    st_.order.erase(it);
}

void LearnStore::put(std::string_view reading, std::string_view candidate) {
    auto found = st_.by_reading.find(reading);
    if (found != st_.by_reading.end()) forget(found->second);
    st_.order.push_back(Choice{std::string(reading), std::string(candidate)});
    auto it = std::prev(st_.order.end());
    st_.by_reading.emplace(it->reading, it);
    if (st_.order.size() > kLearnMax) forget(st_.order.begin());
    assert(st_.order.size() == st_.by_reading.size());
}

std::string LearnStore::file_bytes() const {
    std::string out;
    for (const Choice& c : st_.order) {
        out += c.reading;
        out += '\t';
        out += c.candidate;
        out += '\n';
    }
    return out;
}

// Reads the lines of bytes into the store; the first fault with its line
// number in *fault otherwise (the store then holds the lines before it).
bool LearnStore::parse_lines(std::string_view bytes, std::string* fault) {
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
bool LearnStore::parse(std::string_view bytes, std::string* fault) {
    std::vector<Choice> kept(st_.order.begin(), st_.order.end());
    st_.order.clear();
    st_.by_reading.clear();
    if (parse_lines(bytes, fault)) return true;
    st_.order.clear();
    st_.by_reading.clear();
    for (const Choice& c : kept) put(c.reading, c.candidate);
    return false;
}

// Keeps the damaged bytes under the first free name of path.bad,
// path.bad.1, ...; that name, or an empty one with *reason.
std::string LearnStore::set_aside(std::string_view bytes, std::string* reason) {
    for (int n = 0; n < kLearnBadMax; ++n) {
        std::string name = st_.path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        bool exists = false;
        if (st_.files.create(name, bytes, &exists, reason)) return name;
        if (!exists) return {};
    }
    *reason = "no free name up to " + st_.path + ".bad." + std::to_string(kLearnBadMax - 1);
    return {};
}

void LearnStore::reset() { st_ = State{}; }

bool LearnStore::start(const std::string& path, std::string_view bytes, LearnFiles files,
                       std::string* message) {
    reset();
    st_.path = path;
    st_.files = std::move(files);
    std::string fault;
    if (parse(bytes, &fault)) return true;
    std::string reason;
    std::string kept = set_aside(bytes, &reason);
    std::string said = path + " is damaged (" + fault + "): ";
    if (kept.empty()) {
        // Writing choices there would replace a file that is kept nowhere.
        st_.files = LearnFiles{};
        said += "can't set it aside (" + reason + "); nothing is learned this time";
    } else {
        st_.damaged = bytes;
        said += "set aside as " + kept + "; learned choices start afresh";
    }
    if (message != nullptr) *message = said;
    return false;
}

bool LearnStore::choose(std::string_view reading, std::string_view candidate,
                        std::string* message) {
    return choose_all({{std::string(reading), std::string(candidate)}}, message);
}

bool LearnStore::choose_all(const std::vector<std::pair<std::string, std::string>>& choices,
                            std::string* message) {
    std::vector<std::pair<std::string, std::string>> good;
    std::string refused;
    for (const auto& [reading, candidate] : choices) {
        const char* f = field_fault(reading);
        if (f == nullptr) f = field_fault(candidate);
        if (f != nullptr)
            refused = std::string("Not learned: ") + f;
        else
            good.emplace_back(reading, candidate);
    }
    auto put_all = [&] {
        for (const auto& [reading, candidate] : good) put(reading, candidate);
    };
    if (good.empty() || !st_.files.update) {
        put_all();
        if (!refused.empty() && message != nullptr) *message = refused;
        return refused.empty();
    }
    std::string note, failure;
    auto merge = [&](std::string& bytes) {
        std::string fault;
        // What the file holds now is the base: choices another editor made
        // meanwhile stay.  A damaged file not seen before is kept first.
        if (!parse(bytes, &fault) && bytes != st_.damaged) {
            std::string reason;
            std::string kept = set_aside(bytes, &reason);
            if (kept.empty()) {
                failure = st_.path + " is damaged (" + fault + ") and can't be set aside (" +
                          reason + "); it is left as it is";
                return false;
            }
            st_.damaged = bytes;
            note = st_.path + " was damaged (" + fault + "): set aside as " + kept;
        }
        put_all();
        bytes = file_bytes();
        return true;
    };
    std::string reason;
    bool written = st_.files.update(st_.path, merge, &reason);
    put_all();  // learned for this session, whatever became of the file
    if (!written || !failure.empty()) {
        if (message != nullptr)
            *message = !failure.empty() ? failure : "Can't write " + st_.path + ": " + reason;
        return false;
    }
    if (message != nullptr) *message = !refused.empty() ? refused : note;
    return refused.empty();
}

std::string_view LearnStore::lookup(std::string_view reading) const {
    auto found = st_.by_reading.find(reading);
    return found == st_.by_reading.end() ? std::string_view() : found->second->candidate;
}

void LearnStore::reorder(std::string_view reading, std::vector<std::string>& candidates) const {
    std::string_view chosen = lookup(reading);
    if (chosen.empty()) return;
    auto it = std::find(candidates.begin(), candidates.end(), chosen);
    if (it != candidates.end()) std::rotate(candidates.begin(), it, it + 1);
}

size_t LearnStore::count() const { return st_.order.size(); }

namespace {
LearnStore learned;  // the choices of "learned"
}  // namespace

void learn_reset() { learned.reset(); }
bool learn_start(const std::string& path, std::string_view bytes, LearnFiles files,
                 std::string* message) {
    return learned.start(path, bytes, std::move(files), message);
}
bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message) {
    return learned.choose(reading, candidate, message);
}
std::string_view learn_lookup(std::string_view reading) { return learned.lookup(reading); }
void learn_reorder(std::string_view reading, std::vector<std::string>& candidates) {
    learned.reorder(reading, candidates);
}
size_t learn_count() { return learned.count(); }
