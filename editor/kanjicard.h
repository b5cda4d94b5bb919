// The kanji card of the character under the cursor (ALT-k), from the
// kanji directory's "kanjidic", with "learner on".
#pragma once

// Shows the card of the kanji under the cursor on the prompt line: the
// kanji, its readings, meanings, strokes, grade, frequency rank and JLPT
// level; a message when there is no kanji there or no card for it.
// Without "learner on" the key does nothing.
void kanji_card_command();
