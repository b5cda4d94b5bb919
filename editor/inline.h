// Inline input (kobri.rc "input inline"): in insert mode romaji become kana
// in the text at the caret, shown as the pending reading; Space converts the
// reading into phrases through the phrase converter, segment by segment;
// Enter takes the conversion into the text as one undo step.  Without the
// setting insert mode reads lines on the prompt line as before.
#pragma once
#include <string>

#include "phrase.h"
#include "screen.h"

// What inline input holds between keys (inline.cpp writes it).
enum class InlineStage { Empty, Reading, Converting };
struct InlineState {
    InlineStage stage = InlineStage::Empty;
    std::string reading;  // kana typed so far (EUC-JP), as the input mode shows them
    std::string letters;  // romaji letters not yet kana
    std::vector<PhraseSegment> segs;
    size_t current = 0;          // the current segment
    int spaces = 0;              // Spaces and Downs on the current segment since it became current
    std::string engine_message;  // why phrase conversion is off, or empty
};
extern const InlineState& inline_state;

// Forgets the pending reading, the conversion and the converter (test support).
void inline_reset();
// Start-up with "input inline": the converter, its learning beside
// "learned" when "learn" is on, and the suite's dictionaries as its word
// source.  Returns a message for the prompt line, or an empty one.
std::string inline_start();
// Insert mode with inline input: reads keys until the main loop has work:
// out (kPromptMax + 1 bytes) then holds what promptline would have given:
// "\x1b" for Esc with nothing pending, else an empty text with the end key
// set (F5 for Enter or F5 with nothing pending, or the extended key that
// ended the input).  What was accepted is in the text already.
void inline_line(char* out);
// Draws the cursor's line with the pending reading or the segments at the
// cursor, and the caret after them (or under the current segment).
void draw_inline_line(Screen& screen);
