// Where the viewer's data lies and the one setting it reads: "learner" of
// the kobri.rc of the drive the data belongs to.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace peldo {

// The viewer's settings (settings.cpp: find_data_dir, read_settings,
// set_learner).
struct ViewerSettings {
    // "learner on": common words first in each group of the listing, pages
    // wrapped at word boundaries with a gap between entries, kanji cards.
    bool learner = false;
    std::string data_dir;            // the directory the data was found in
    std::vector<std::string> tried;  // the directories looked in, in order
    std::string rc_path;             // the kobri.rc read, or empty
};
extern const ViewerSettings& viewer_settings;
void reset_settings();
void set_learner(bool on);

// The directories the data is looked for in, in order: the current
// directory, $DOSROOT/kanji/viewer (when DOSROOT is set), ~/kanji/viewer,
// and the installed default (the viewer directory of the machine's shared
// data, which kanji-setup --system prepares).
std::vector<std::string> data_dirs();
// Makes the first of data_dirs() that holds "glosa" the current directory;
// false, with the directories in viewer_settings.tried, when none does.
bool find_data_dir();
// Writes the one-line message for a start without data: the directories
// tried and how to prepare the data.
void explain_no_data(FILE* stream);
// Reads "learner" from the first kobri.rc of: the kanji directory the data
// directory lies in (unless it is the shared default), $DOSROOT/kanji,
// ~/kanji, the shared default's kanji directory.
void read_settings();

}  // namespace peldo
