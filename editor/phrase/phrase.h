// Phrase conversion: a reading of kana converted as a whole into segments,
// each with its candidates, best first.  The engine is anthy's library, run
// in-process; on top of it come the editor's own layers: the choices the
// user accepted (learned, kept in a file of their own beside "learned"), the
// words of the suite's dictionaries and the personal dictionary (found for a
// segment's reading through a word source the caller gives), and the
// punctuation typed, which stays as it was typed.
//
// Every text here is EUC-JP.  The converter knows no screen and no keys.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "learn.h"

// Candidates kept for one segment: a chooser page holds 16, so a user pages
// eight times at most.
constexpr size_t kPhraseCandidatesMax = 128;
// Bytes of a reading converted at once: a prompt-line input's 512 bytes.
constexpr size_t kPhraseReadingMax = 512;

struct PhraseSegment {
    std::string reading;                  // the segment's kana, EUC-JP
    std::vector<std::string> candidates;  // never empty: the first is the best
    size_t chosen = 0;                    // the candidate shown

    const std::string& text() const { return candidates[chosen]; }
};

// The words the suite's dictionaries know for a reading (main dictionary,
// personal dictionary), best first; empty when there are none.
using PhraseWordSource = std::function<std::vector<std::string>(std::string_view reading)>;

class PhraseEngine;

class PhraseConverter {
  public:
    PhraseConverter();
    ~PhraseConverter();
    PhraseConverter(const PhraseConverter&) = delete;
    PhraseConverter& operator=(const PhraseConverter&) = delete;

    // Starts the engine.  False when it or its data is missing, with the one
    // message that says so and names the package to install.
    bool open(std::string* message);
    bool available() const;

    // Words of the suite's dictionaries; without a source only the engine's
    // candidates are offered.
    void set_word_source(PhraseWordSource source);
    // Keeps the accepted choices in path (see LearnStore::start, whose
    // damage rules apply); without this call nothing is learned.
    bool start_learning(const std::string& path, std::string_view bytes, LearnFiles files,
                        std::string* message);
    // Stops learning and forgets what was learned (test support, and "learn"
    // off).
    void stop_learning();

    // Converts reading as a whole; empty when the engine is not available or
    // the reading is empty or longer than kPhraseReadingMax.
    std::vector<PhraseSegment> convert(std::string_view reading);
    // Makes segment i of the last conversion `by` kana longer (negative:
    // shorter); the segments after it are converted again, the ones before
    // it stay.  False, with segs unchanged, when the size cannot change so
    // (a segment keeps one kana, the last one cannot grow).
    bool resize(std::vector<PhraseSegment>& segs, size_t i, int by);
    // Learns the shown candidate of every segment of an accepted conversion.
    // False with a message when the file cannot be written (the choices stay
    // learned for this session).
    bool accept(const std::vector<PhraseSegment>& segs, std::string* message);

  private:
    void refine(PhraseSegment& seg) const;
    bool particle_moves(const PhraseSegment& seg) const;
    int learned_reach(std::string_view rest, const PhraseSegment& seg) const;
    std::unique_ptr<PhraseEngine> engine_;
    PhraseWordSource words_;
    LearnStore learned_;
    bool learning_ = false;
};

// The reading in katakana (F7) or hiragana (F8): kana of row 4 and row 5 of
// JIS X 0208 swapped, every other byte kept.
std::string phrase_katakana(std::string_view euc);
std::string phrase_hiragana(std::string_view euc);
