// Help screens: the key summary of the current mode, the menu of help topics
// read from "\kanji\help.hlp" and the paged display of one topic file.
#pragma once
#include <cstdio>

constexpr int kHelpTopicsMax = 20;      // topics of the menu
constexpr int kHelpNameMax = 13;        // characters of a topic file name
constexpr int kHelpMasterLineMax = 78;  // characters of a line of help.hlp
constexpr int kHelpAnswerMax = 2;       // characters of the menu answer
constexpr int kHelpNone = -1;           // helptopic read no key at all

// Nothing survives a visit; kept so tests start every module the same way.
void help_reset();

// F1: the key summary of the current mode; h or H opens the menu.
void helpscreen();
// The menu of topics from "\kanji\help.hlp".
void helpmenu();
// Shows the topic file "\kanji\name" page by page; returns the last key read
// (kExt + scan code for an extended key), or kHelpNone when none was read.  A
// name that is empty, too long or would reach outside the kanji directory is
// a missing topic.
int helptopic(const char* name);
// The status band of the topic pages.
void helpband();

// 1 when name may name a file in the kanji directory.
int help_name_ok(const char* name);

// Drawing without reading keys, for helpscreen and the menu.
// The help screen of the current mode with its status band.
void helpscreen_draw();
// Clears the screen and draws the menu from fp (help.hlp, read from its
// start); returns the number of topics.
int helpmenu_draw(FILE* fp);
// The file name of topic i (0-based) of the menu last drawn.
const char* help_topic_name(int i);
