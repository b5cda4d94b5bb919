// The romaji of inline input: letters typed in insert mode become kana one
// by one, by the table input methods share today (distinct from the table
// of prompt-line input in romaji.h, which stays as it is):
//
//   - "-" gives ー, "," 、, "." 。, "[" 「, "]" 」, "/" ・;
//   - "nn" and "n'" give ん, and so does "n" before a consonant other than
//     y (and a final "n" when the reading is taken);
//   - "x" or "l" before a vowel, ya/yu/yo, tsu/tu or wa gives the small kana;
//   - "di" ぢ, "du" づ, "dhi" でぃ, "thi" てぃ, "wi" うぃ, "we" うぇ, "wo" を;
//   - a doubled consonant and the t of "tch" give っ before the syllable.
//
// A letter that starts no key (a capital, a digit, q) stays as it is typed.
// Kana come out in EUC-JP hiragana; the caller turns them into katakana or
// keeps them.  Knows no screen and no keys beyond the ASCII it is fed.
#pragma once
#include <string>
#include <string_view>

// Longest key of the table, in letters ("xtsu").
constexpr size_t kInlineKeyMax = 4;

class InlineRomaji {
  public:
    // Feeds one ASCII character; returns the text it completed (kana, or
    // letters that start no key), maybe empty while letters stay pending.
    std::string feed(char c);
    // Takes what is pending as the reading ends: a lone "n" becomes ん, any
    // other letters stay letters.  Nothing is pending afterwards.
    std::string flush();
    // Takes back the last pending letter; false when none is pending.
    bool back();
    // The letters typed that are not kana yet.
    const std::string& pending() const { return pending_; }
    void clear() { pending_.clear(); }

  private:
    std::string pending_;
};

// The hiragana of a whole romaji text, as fed letter by letter and flushed.
std::string inline_romaji_text(std::string_view romaji);
