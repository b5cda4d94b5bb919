// The learned choices of the kana-to-kanji conversion: for each reading, the
// candidate the user chose last, which comes first the next time before the
// dictionary's order.  The store knows no screen and no platform: the caller
// reads the file and hands its bytes over, and gives the functions that
// change the file (the suite's atomic writer), which run after every choice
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

// The file operations of the store, given by the caller.  update changes
// the file at path as one step among the programs that share it: the
// change is given the file's present bytes (empty when there is none) and
// makes them the new contents, or returns false to leave the file alone
// (atomic_update_file has this form).  create writes bytes as a new file
// and never replaces one: false, with *exists set, when the name is taken
// (atomic_write_new, with the "File exists" reason, fits it).
struct LearnFiles {
    std::function<bool(const std::string& path, const std::function<bool(std::string&)>& change,
                       std::string* reason)>
        update;
    std::function<bool(const std::string& path, std::string_view bytes, bool* exists,
                       std::string* reason)>
        create;
};

// Set-aside names tried for damaged files (path.bad, path.bad.1, ...)
// before the store gives up keeping one.
constexpr int kLearnBadMax = 1000;

// A store of learned choices kept in one file.  The free functions below
// work on the store of "\kanji\learned"; the phrase conversion keeps one of
// its own.  Each member does what the free function of its name does.
class LearnStore {
  public:
    void reset();
    bool start(const std::string& path, std::string_view bytes, LearnFiles files,
               std::string* message);
    bool choose(std::string_view reading, std::string_view candidate, std::string* message);
    // Records several choices, in order, merged into the file in one step;
    // a pair that cannot be stored is left out (false, with the message).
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
        LearnFiles files;
        std::string damaged;  // bytes of the last damaged file seen, already set aside
    };
    void forget(std::list<Choice>::iterator it);
    void put(std::string_view reading, std::string_view candidate);
    std::string file_bytes() const;
    bool parse_lines(std::string_view bytes, std::string* fault);
    bool parse(std::string_view bytes, std::string* fault);
    std::string set_aside(std::string_view bytes, std::string* reason);
    State st_;
};

// Forgets every choice, the file and its operations.
void learn_reset();

// Starts from the bytes of the file at path (empty when it does not exist)
// and keeps later choices there through files.  A damaged file is set
// aside at once under the first free name of path.bad, path.bad.1, ...:
// false, with a message naming path, the line and the name it was kept
// under (when it could not be kept, nothing is written to path this
// session and the message says why).
bool learn_start(const std::string& path, std::string_view bytes, LearnFiles files,
                 std::string* message);

// Records candidate as the choice for reading and merges it into the file:
// the file is read again (what another editor learned meanwhile is taken
// in), the choice is added and the file written as one step.  False with a
// message when the file cannot be written (the choice stays learned for
// this session) or a field is empty, too long or holds a control byte
// (nothing is learned).  True with a message when the file read again was
// damaged and was set aside (the message names where).
bool learn_choose(std::string_view reading, std::string_view candidate, std::string* message);

// The candidate learned for reading, or an empty view.
std::string_view learn_lookup(std::string_view reading);

// Moves the learned candidate of reading to the front of candidates, the
// others keeping their order; nothing changes when none is learned or it is
// not among them.
void learn_reorder(std::string_view reading, std::vector<std::string>& candidates);

// Readings learned.
size_t learn_count();
