// Romaji-to-kana conversion and the input mode of the editor.
//
// The input mode is a mode number and three flags (the InputState record,
// written only here and read elsewhere through the const view input).
// convert_romaji turns one input line into 7-bit JIS kana, full-width
// letters or plain ASCII.
#pragma once

// The input mode of the prompt line.
struct InputState {
    int input_mode = 0;   // 0 hiragana, 1 ascii, 2 katakana, 3 jascii
    int kana_column = 1;  // 1 hiragana strings, 0 katakana strings
    int english_flag = 0;
    int jascii_flag = 0;
};
extern const InputState& input;

// Fixed sizes of the romaji table.
constexpr int kRomajiEntries = 150;  // keys of the table, all unique
constexpr int kRomajiKeyMax = 3;     // longest key, in ASCII characters
constexpr int kKanaMax = 4;          // longest kana string: two JIS characters

// One entry of the romaji table: a key and its kana in 7-bit JIS, NUL-terminated.
struct RomajiEntry {
    char key[kRomajiKeyMax + 1];
    char hira[kKanaMax + 1];
    char kata[kKanaMax + 1];
    char keylen;
};
static_assert(sizeof(RomajiEntry) == 15, "romaji entry is three short strings and a length");

// Back to the start of a run: mode 0, hiragana.
void romaji_reset();

// m = 0..3 selects that mode (hiragana, ascii, katakana, jascii) and sets the
// three flags; m = 4 selects the next mode number.  Other values are ignored.
void set_input_mode(int m);

// Status-line label derived from the flags alone: "hiragana", "ascii",
// "katakana" or "jascii".
const char* input_mode_label();

// Converts one input line.  A consonant letter doubled (kk, tt) or the t of
// "tch" gives a small tsu before the syllable.  Returns 1 when the whole line was converted, 0 when
// it was not; out then holds what had been converted before the failure.  A
// result that would not fit in outsize bytes (NUL included) fails too, and
// nothing is written past out[outsize - 1].  *is_jis is set to 1 when out holds
// 7-bit JIS two-byte codes; the caller sets it to 0 beforehand.
int convert_romaji(const char* line, char* out, int outsize, int* is_jis);

// After a convert_romaji that failed: the offset in its line of the first
// character with no conversion, or -1 when the result did not fit.
int romaji_failed_at();

// The romaji table, in the order it is written in the source.
const RomajiEntry& romaji_entry(int i);
// The entry whose key is exactly key, or nullptr.
const RomajiEntry* romaji_find(const char* key);
