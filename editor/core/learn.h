// The learned choices of the kana-to-kanji conversion: for each reading, the
// candidate the user chose last, which comes first the next time before the
// dictionary's order.  The store knows no screen and no platform: the caller
// reads the file and hands its bytes over, and gives the function that
// writes the file (the suite's atomic writer), which runs after every choice
// so a choice survives a crash.
//
// The file ("\kanji\learned") is plain EUC-JP text, one line a reading:
//
//     READING TAB CANDIDATE LF
//
// oldest choice first, the latest last.  Neither field holds a TAB, a line
// end or another control byte, and each is at most kLearnFieldMax bytes.
#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Readings kept; when a new one would exceed it, the one chosen longest ago
// goes.
constexpr size_t kLearnMax = 10000;
// Bytes of a reading or a candidate: far above the longest dictionary word,
// so that a line longer than this shows a file that is not ours.
constexpr size_t kLearnFieldMax = 255;

// Writes bytes as the whole new contents of path; false with the system's
// reason otherwise.  atomic_write_file has this form.
using LearnWriter =
    std::function<bool(const std::string& path, std::string_view bytes, std::string* reason)>;

// A store of learned choices kept in one file; the free functions below work
// on the store of "\kanji\learned", the phrase conversion keeps one of its own.
class LearnStore {
  public:
    // Each member does what the free function of the same name does below.
    void reset();
    bool start(const std::string& path, std::string_view bytes, LearnWriter writer,
               std::string* message);
    bool choose(std::string_view reading, std::string_view candidate, std::string* message);
    // Records several choices, in order, and writes the file once; a pair
    // that cannot be stored is left out (false with the message at the end).
    bool choose_all(const std::vector<std::pair<std::string, std::string>>& choices,
                    std::string* message);
    std::string_view lookup(std::string_view reading) const;
    void reorder(std::string_view reading, std::vector<std::string>& candidates) const;
    size_t count() const;

  private:
    struct Choice {
        std::string reading;
        std::string candidate;
    };
    struct State {
        std::list<Choice> order;  // oldest choice first
        std::unordered_map<std::string_view, std::list<Choice>::iterator> by_reading;
        std::string path;
        LearnWriter writer;
        std::string damaged;       // bytes of a damaged file, still to be kept aside
        bool damaged_kept = true;  // they were written to path + ".bad"
    };
    void forget(std::list<Choice>::iterator it);
    void put(std::string_view reading, std::string_view candidate);
    std::string file_bytes() const;
    bool parse(std::string_view bytes, std::string* fault);
    bool write(std::string* message);
    State st_;
};

// Forgets every choice, the file and the writer.
void learn_reset();

// Starts from the bytes of the file at path (empty when it does not exist)
// and writes later choices there through writer.  A damaged file is ignored:
// false, with a message naming path, the line and how the file is kept (its
// bytes are written to path + ".bad" before the first new write).
bool learn_start(const std::string& path, std::string_view bytes, LearnWriter writer,
                 std::string* message);

// Records candidate as the choice for reading and rewrites the file.  False
// with a message when the file cannot be written (the choice stays learned
// for this session) or a field is empty, too long or holds a control byte
// (nothing is learned).
bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message);

// The candidate learned for reading, or an empty view.
std::string_view learn_lookup(std::string_view reading);

// Moves the learned candidate of reading to the front of candidates, the
// others keeping their order; nothing changes when none is learned or it is
// not among them.
void learn_reorder(std::string_view reading, std::vector<std::string>& candidates);

// Readings learned.
size_t learn_count();
