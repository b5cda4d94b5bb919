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
#include <string>
#include <string_view>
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
