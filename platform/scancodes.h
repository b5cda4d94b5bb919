// PC scan codes of the keys the platform hands out: the extended keys, as
// getch gives them after the 0, and the letter keys for Alt+letter.  Kept
// apart from graphics.h so a program includes the names only where it wants them.
#pragma once

// PC scan codes of the extended keys, as getch gives them after the 0.
constexpr int kScanF1 = 59;
constexpr int kScanF2 = 60;
constexpr int kScanF3 = 61;
constexpr int kScanF4 = 62;
constexpr int kScanF5 = 63;
constexpr int kScanF6 = 64;
constexpr int kScanF7 = 65;
constexpr int kScanF8 = 66;
constexpr int kScanF9 = 67;
constexpr int kScanF10 = 68;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
// Shift with the arrow keys, which the PC keyboard gives no code of its own: two
// codes it does not use.
constexpr int kScanShiftLeft = 192;
constexpr int kScanShiftRight = 193;

// PC scan codes of the letter keys a..z, used for Alt+letter.
extern const int kLetterScan[26];
