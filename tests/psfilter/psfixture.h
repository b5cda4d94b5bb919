// Shared fixture of the filter's tests: a temporary drive with generated dot
// fonts, and a run of the filter over a text held in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "doraku.h"
#include "fonts.h"
#include "header.h"
#include "sub.h"
#include "testfiles.h"

namespace psfix {

// The byte at offset i of the glyph record of JIS row r, cell c in the
// generated fonts: different for every cell, row and size, and dense enough
// that every dot position is sometimes set and sometimes clear.
inline unsigned char cellbyte(int size, int r, int c, int i) {
    unsigned v = static_cast<unsigned>(r * 131 + c * 31 + size * 7 + i * 97 + (i * i) % 11);
    v ^= v >> 3;
    return static_cast<unsigned char>(v * 2654435761u >> 13);
}

inline int column(int size) { return (size + 7) / 8; }

inline std::vector<unsigned char> cell(int size, int r, int c) {
    std::vector<unsigned char> out(static_cast<size_t>(size) * column(size));
    for (size_t i = 0; i < out.size(); ++i) out[i] = cellbyte(size, r, c, static_cast<int>(i));
    return out;
}

inline std::string hexof(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Writes a dot font of the given size, cut to limit bytes when limit >= 0.
inline void writefont(const std::filesystem::path& path, int size, long limit = -1) {
    std::vector<unsigned char> all;
    for (int r = 0x21; r <= 0x7E; ++r)
        for (int c = 0x21; c <= 0x7E; ++c) {
            std::vector<unsigned char> g = cell(size, r, c);
            all.insert(all.end(), g.begin(), g.end());
        }
    if (limit >= 0) all.resize(static_cast<size_t>(limit));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(all.data(), 1, all.size(), f), all.size());
    ASSERT_EQ(std::fclose(f), 0);
}

inline std::string prologue() {
    std::string s;
    for (int i = 0; outstr[i][0]; ++i) s += outstr[i];
    return s;
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

// A temporary drive root with the kanji directory, made the current DOSROOT.
class Drive : public ::testing::Test {
  protected:
    std::filesystem::path root;
    std::filesystem::path kanji;

    void SetUp() override {
        char tmpl[] = "/tmp/psfilter-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        kanji = root / "kanji";
        std::filesystem::create_directories(kanji);
        setenv("DOSROOT", root.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void font(const std::string& name, int size, long limit = -1) {
        writefont(kanji / name, size, limit);
    }

    // Runs a shell command; its exit status (-1 when it did not exit).
    static int sh(const std::string& cmd) {
        int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // The bytes of a file ("" when it cannot be read).
    static std::string slurp(const std::filesystem::path& p) { return read_file(p.string()); }

    // Runs the filter over text and returns its status, output and messages.
    static Result run(const std::string& text) {
        Result r;
        char* buf = nullptr;
        size_t len = 0;
        FILE* out = open_memstream(&buf, &len);
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (text.empty()) in = std::fopen("/dev/null", "r");
        sub_init(out);
        fonts_init();
        ::testing::internal::CaptureStderr();
        r.status = filter(in);
        r.err = ::testing::internal::GetCapturedStderr();
        forgetfont();
        std::fclose(in);
        std::fclose(out);
        r.out.assign(buf, len);
        std::free(buf);
        sub_init(stdout);
        return r;
    }
};

inline size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace psfix
