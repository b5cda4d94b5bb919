/*
 * Checks how DOS paths become host paths, first as strings from host_path, then by opening a real
 * file with host_fopen. Both tests set DOSROOT themselves, since the result depends on the
 * environment at the time of the call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "hostpath.h"
#include "testfiles.h"

namespace {

TEST(HostPath, DriveRootFromDosrootOrHome) {
    struct Case {
        const char* dosroot;  // nullptr: unset
        const char* home;
        const char* dos;
        const char* host;
    };
    // Only a leading backslash brings in the root; other paths just get their separators turned.
    // An empty DOSROOT counts as unset and HOME takes over. A slash ending the root is not
    // doubled: "/" with "\kanji\x" gives "/kanji/x".
    const Case cases[] = {
        {"/drive", "/home/u", "\\kanji\\wnndict", "/drive/kanji/wnndict"},
        {"/drive/", "/home/u", "\\kanji\\k16jis1.fnt", "/drive/kanji/k16jis1.fnt"},
        {nullptr, "/home/u", "\\kanji\\kobri.rc", "/home/u/kanji/kobri.rc"},
        {"", "/home/u", "\\kanji\\revtab", "/home/u/kanji/revtab"},
        {"/", "/home/u", "\\kanji\\x", "/kanji/x"},
        {"/drive", "/home/u", "glosa.lex", "glosa.lex"},
        {"/drive", "/home/u", "sub\\file.txt", "sub/file.txt"},
        {"/drive", "/home/u", "/abs/file", "/abs/file"},
        {"/drive", "/home/u", "", ""},
        {"/drive", "/home/u", "\\", "/drive/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        if (c.dosroot != nullptr)
            setenv("DOSROOT", c.dosroot, 1);
        else
            unsetenv("DOSROOT");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(host_path(c.dos), c.host);
    }
}

TEST(HostPath, FopenOpensTheHostFile) {
    TempDir dir("kanji-hostpath");
    setenv("DOSROOT", dir.path.c_str(), 1);
    std::string sub = dir.file("kanji");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    FILE* f = std::fopen((sub + "/probe").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ok", f);
    std::fclose(f);
    FILE* g = host_fopen("\\kanji\\probe", "r");
    ASSERT_NE(g, nullptr);
    // Zeroed, so the 2 bytes read end as a string.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, g), 2u);
    std::fclose(g);
    EXPECT_STREQ(buf, "ok");
    EXPECT_EQ(host_fopen("\\kanji\\missing", "r"), nullptr);
}

}  // namespace
