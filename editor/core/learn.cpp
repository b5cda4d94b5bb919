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

// The list owns the strings, and the keys of by_reading are views into the reading of its nodes.
// List nodes stay in place while others come and go, so those views and iterators hold until their
// own node is erased.
struct LearnState {
    std::list<Choice> order;  // oldest choice first
    std::unordered_map<std::string_view, std::list<Choice>::iterator> by_reading;
    std::string path;
    LearnWriter writer;
    std::string damaged;       // bytes of a damaged file, still to be kept aside
    bool damaged_kept = true;  // they were written to path + ".bad"
};
LearnState ls;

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

// The index entry goes first, since its key views the string that the list node frees.
void forget(std::list<Choice>::iterator it) {
    ls.by_reading.erase(it->reading);
    ls.order.erase(it);
}

// A reading chosen again moves to the end: with a, b, c stored, putting a leaves b, c, a.
void put(std::string_view reading, std::string_view candidate) {
    auto found = ls.by_reading.find(reading);
    if (found != ls.by_reading.end()) forget(found->second);
    ls.order.push_back(Choice{std::string(reading), std::string(candidate)});
    auto it = std::prev(ls.order.end());
    // The key is taken from the stored node, not from the argument, whose bytes need not outlive
    // the call.
    ls.by_reading.emplace(it->reading, it);
    // The new choice is at the back, so the 10001st reading pushes out the front one.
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
// number in *fault otherwise.
bool parse(std::string_view bytes, std::string* fault) {
    // Empty input has no faulty line and succeeds. Of two lines with the same reading the later
    // one wins, through put.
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
        // The candidate runs to the line end, so a second TAB or the CR of a CR LF shows up here
        // as a control byte.
        if (f == nullptr) f = field_fault(l.substr(tab + 1));
        if (f != nullptr) {
            *fault = "line " + std::to_string(line) + " has " + f;
            return false;
        }
        put(l.substr(0, tab), l.substr(tab + 1));
    }
    return true;
}

}  // namespace

void learn_reset() { ls = LearnState{}; }

bool learn_start(const std::string& path, std::string_view bytes, LearnWriter writer,
                 std::string* message) {
    learn_reset();
    ls.path = path;
    // Copied, not moved: a failed parse resets the state and needs the writer again.
    ls.writer = writer;
    std::string fault;
    if (parse(bytes, &fault)) return true;
    learn_reset();
    ls.path = path;
    ls.writer = std::move(writer);
    ls.damaged = bytes;
    ls.damaged_kept = false;
    if (message != nullptr)
        *message = path + " is damaged (" + fault +
                   "): learned choices start afresh; the old file "
                   "goes to " +
                   path + ".bad at the next choice";
    return false;
}

bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message) {
    const char* f = field_fault(reading);
    if (f == nullptr) f = field_fault(candidate);
    if (f != nullptr) {
        if (message != nullptr) *message = std::string("Not learned: ") + f;
        return false;
    }
    // Stored before any write, so a failed write leaves the choice in memory and the next
    // successful one includes it.
    put(reading, candidate);
    if (!ls.writer) return true;
    std::string reason;
    // The damaged bytes must reach the .bad file before the write below replaces the original. On
    // failure damaged_kept stays false, and the next choice tries again.
    if (!ls.damaged_kept) {
        if (!ls.writer(ls.path + ".bad", ls.damaged, &reason)) {
            if (message != nullptr)
                *message = "Can't write " + ls.path + ".bad: " + reason + "; the damaged " +
                           ls.path + " is left as it is";
            return false;
        }
        ls.damaged_kept = true;
        ls.damaged.clear();
    }
    if (!ls.writer(ls.path, file_bytes(), &reason)) {
        if (message != nullptr) *message = "Can't write " + ls.path + ": " + reason;
        return false;
    }
    return true;
}

// The view points into the store and ends when this reading is chosen again, pushed out or reset.
std::string_view learn_lookup(std::string_view reading) {
    auto found = ls.by_reading.find(reading);
    return found == ls.by_reading.end() ? std::string_view() : found->second->candidate;
}

void learn_reorder(std::string_view reading, std::vector<std::string>& candidates) {
    std::string_view chosen = learn_lookup(reading);
    // Stored candidates are never empty, so an empty view can only mean that nothing is learned.
    if (chosen.empty()) return;
    auto it = std::find(candidates.begin(), candidates.end(), chosen);
    // Rotating just the range up to the match turns A B C D with C chosen into C A B D.
    if (it != candidates.end()) std::rotate(candidates.begin(), it, it + 1);
}

size_t learn_count() { return ls.order.size(); }
