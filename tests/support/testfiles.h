// Helpers every test directory uses: reading and writing whole files, a
// private temporary directory, and running a shell command for its output.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The whole file, or an empty text when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with the bytes; a failed write fails the test too.
inline bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return bool(out);
}

inline bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    explicit TempDir(const char* prefix = "kanji-test") {
        std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
        const char* p = mkdtemp(tmpl.data());
        if (p == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path = p != nullptr ? p : "/tmp";
    }
    ~TempDir() {
        if (path == "/tmp") return;
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

struct RunResult {
    int status;       // exit status, or -1 when the command did not exit normally
    std::string out;  // what it wrote
};

// Runs a shell command line in dir with standard input empty and returns its
// exit status and standard output; standard error is dropped, or collected
// with the output when with_errors is set.
inline RunResult run_shell(const std::string& dir, const std::string& cmd,
                           bool with_errors = false) {
    std::string full = "cd '" + dir + "' && { " + cmd + "\n} " +
                       (with_errors ? "2>&1" : "2>/dev/null") + " </dev/null";
    RunResult r{-1, ""};
    FILE* p = popen(full.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}
