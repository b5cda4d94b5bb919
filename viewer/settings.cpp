// Where the viewer's data lies, and its setting from kobri.rc.
#include "settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dictionary.h"
#include "sizes.h"

#ifndef KANJI_VIEWER_DEFAULT
#define KANJI_VIEWER_DEFAULT "/var/lib/kanjisuite/kanji/viewer"
#endif

namespace peldo {

namespace {

ViewerSettings the_settings;

// The settings file is read word by word; no word of it is longer.
constexpr int kRcWordMax = 79;

std::string env_dir(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::string(v) : std::string();
}

// The viewer directory of the machine's shared data: the installed one, or
// below KANJI_SHARED_ROOT when that is set, as kanji-setup takes it.
std::string shared_dir() {
    const std::string root = env_dir("KANJI_SHARED_ROOT");
    return root.empty() ? std::string(KANJI_VIEWER_DEFAULT) : root + "/kanji/viewer";
}

std::string current_dir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

// True when something is at path: a glosa that is no regular file is still
// the one the user put there, so the viewer stops at it and its open says
// what is wrong, rather than quietly taking another directory's.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Reads one white-space separated word; false at the end of the file.
bool read_word(FILE* fp, std::string* w) {
    int c;
    do c = std::getc(fp);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return false;
    w->clear();
    while (c != EOF && !std::isspace(c)) {
        if (w->size() < size_t(kRcWordMax)) *w += char(c);
        c = std::getc(fp);
    }
    return true;
}

bool is_on(const std::string& v) {
    return v.size() == 2 && std::tolower((unsigned char)v[0]) == 'o' &&
           std::tolower((unsigned char)v[1]) == 'n';
}

}  // namespace

const ViewerSettings& viewer_settings = the_settings;

void reset_settings() { the_settings = ViewerSettings(); }

void set_learner(bool on) { the_settings.learner = on; }

std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs{current_dir()};
    std::string root = env_dir(kDriveRootEnv);
    if (!root.empty()) dirs.push_back(root + "/kanji/viewer");
    std::string home = env_dir("HOME");
    if (!home.empty()) dirs.push_back(home + "/kanji/viewer");
    dirs.push_back(shared_dir());
    return dirs;
}

bool find_data_dir() {
    the_settings.tried.clear();
    for (const std::string& d : data_dirs()) {
        the_settings.tried.push_back(d);
        if (!exists(d + "/" + kGlosaName)) continue;
        if (chdir(d.c_str()) != 0) continue;
        the_settings.data_dir = d;
        return true;
    }
    return false;
}

void explain_no_data(FILE* stream) {
    std::string list;
    for (const std::string& d : the_settings.tried) list += (list.empty() ? "" : ", ") + d;
    std::fprintf(stream,
                 "peldo: no glosa file in %s; run kanji-setup to prepare ~/kanji/viewer (in a "
                 "build tree: make drive, then make peldo)\n",
                 list.c_str());
    std::fflush(stream);
}

void read_settings() {
    std::vector<std::string> files;
    // The kanji directory the data lies in, when it is the user's own; the
    // shared default's settings come after the user's.
    const std::string& d = the_settings.data_dir;
    const std::string shared_data = shared_dir();
    const bool shared = d == shared_data;
    auto kanji_of = [](const std::string& dir) {
        size_t slash = dir.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return std::string();
        std::string kanji = dir.substr(0, slash);
        return kanji.size() >= 6 && kanji.compare(kanji.size() - 6, 6, "/kanji") == 0
                   ? kanji + "/kobri.rc"
                   : std::string();
    };
    if (!shared && !kanji_of(d).empty()) files.push_back(kanji_of(d));
    std::string root = env_dir(kDriveRootEnv);
    if (!root.empty()) files.push_back(root + "/kanji/kobri.rc");
    std::string home = env_dir("HOME");
    if (!home.empty()) files.push_back(home + "/kanji/kobri.rc");
    if (!kanji_of(shared_data).empty()) files.push_back(kanji_of(shared_data));
    for (const std::string& f : files) {
        std::string reason;
        FILE* fp = open_data_file(f.c_str(), &reason);
        if (fp == nullptr) continue;
        the_settings.rc_path = f;
        std::string key, value;
        while (read_word(fp, &key) && read_word(fp, &value))
            if (key == "learner") the_settings.learner = is_on(value);
        std::fclose(fp);
        return;
    }
}

}  // namespace peldo
