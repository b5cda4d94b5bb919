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
// number in *fault otherwise.
bool LearnStore::parse(std::string_view bytes, std::string* fault) {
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

void LearnStore::reset() { st_ = State{}; }

bool LearnStore::start(const std::string& path, std::string_view bytes, LearnWriter writer,
                       std::string* message) {
    reset();
    st_.path = path;
    st_.writer = writer;
    std::string fault;
    if (parse(bytes, &fault)) return true;
    reset();
    st_.path = path;
    st_.writer = std::move(writer);
    st_.damaged = bytes;
    st_.damaged_kept = false;
    if (message != nullptr)
        *message = path + " is damaged (" + fault +
                   "): learned choices start afresh; the old file "
                   "goes to " +
                   path + ".bad at the next choice";
    return false;
}

bool LearnStore::choose(std::string_view reading, std::string_view candidate,
                        std::string* message) {
    const char* f = field_fault(reading);
    if (f == nullptr) f = field_fault(candidate);
    if (f != nullptr) {
        if (message != nullptr) *message = std::string("Not learned: ") + f;
        return false;
    }
    put(reading, candidate);
    return write(message);
}

bool LearnStore::choose_all(const std::vector<std::pair<std::string, std::string>>& choices,
                            std::string* message) {
    bool all = true;
    for (const auto& [reading, candidate] : choices) {
        const char* f = field_fault(reading);
        if (f == nullptr) f = field_fault(candidate);
        if (f != nullptr) {
            if (message != nullptr) *message = std::string("Not learned: ") + f;
            all = false;
            continue;
        }
        put(reading, candidate);
    }
    return write(message) && all;
}

bool LearnStore::write(std::string* message) {
    if (!st_.writer) return true;
    std::string reason;
    if (!st_.damaged_kept) {
        if (!st_.writer(st_.path + ".bad", st_.damaged, &reason)) {
            if (message != nullptr)
                *message = "Can't write " + st_.path + ".bad: " + reason + "; the damaged " +
                           st_.path + " is left as it is";
            return false;
        }
        st_.damaged_kept = true;
        st_.damaged.clear();
    }
    if (!st_.writer(st_.path, file_bytes(), &reason)) {
        if (message != nullptr) *message = "Can't write " + st_.path + ": " + reason;
        return false;
    }
    return true;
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
bool learn_start(const std::string& path, std::string_view bytes, LearnWriter writer,
                 std::string* message) {
    return learned.start(path, bytes, std::move(writer), message);
}
bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message) {
    return learned.choose(reading, candidate, message);
}
std::string_view learn_lookup(std::string_view reading) { return learned.lookup(reading); }
void learn_reorder(std::string_view reading, std::vector<std::string>& candidates) {
    learned.reorder(reading, candidates);
}
size_t learn_count() { return learned.count(); }
