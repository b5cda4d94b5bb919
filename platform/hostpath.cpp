/*
 * Builds a host path afresh on each call, so a changed DOSROOT or HOME counts from the next one;
 * the caller closes the file host_fopen returns.
 */
#include "hostpath.h"

#include <cstdlib>

namespace {

// Directory that stands for the root of the current drive.
std::string drive_root() {
    const char* root = std::getenv("DOSROOT");
    if (root == nullptr || *root == '\0') root = std::getenv("HOME");
    if (root == nullptr || *root == '\0') root = ".";
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

}  // namespace

std::string host_path(const char* dos_path) {
    if (dos_path == nullptr) return std::string();
    std::string out;
    // The root ends without a slash because the path's own first backslash supplies it: "/home/u"
    // and "\a\b" give "/home/u/a/b".
    if (dos_path[0] == '\\') out = drive_root();
    for (const char* p = dos_path; *p != '\0'; ++p) out += (*p == '\\') ? '/' : *p;
    if (dos_path[0] == '\\' && out.size() > 1 && out[0] == '/' && out[1] == '/')
        out.erase(0, 1);  // a drive root of "/" itself
    return out;
}

FILE* host_fopen(const char* dos_path, const char* mode) {
    return std::fopen(host_path(dos_path).c_str(), mode);
}
