// The personal dictionary "\kanji\mydict" and the compound guess (ALT-g).
#pragma once

constexpr int kPositionAnswerMax = 3;  // characters of the position answer
constexpr int kPositionMax = 9;        // positions 1..9 of the known kanji

// Test support; nothing persists between calls.
void mydict_reset();
// 1 with the candidate record holding the first line of the personal
// dictionary whose key is reading.
int mydict_lookup(const char* reading);
// Asks at which position kanji k stands and offers the token-dictionary words
// with k there; 1 with the glosa record holding the word taken.
int compound_guess(const char* k);
