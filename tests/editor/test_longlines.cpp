// Long lines through every command that adds, removes, joins or moves lines:
// each edit is saved and the file compared byte for byte with the same edit
// made on a list of the file's lines here; then every step is undone and the
// file saved again must be the original.
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "undo.h"

namespace {

using Lines = std::vector<std::string>;

// One line of size bytes of a kind of text, ending in tag.
std::string long_line(const std::string& kind, size_t size, const std::string& tag) {
    // ASCII, kanji (EUC-JP 漢字かな), or both mixed with blanks.
    const std::string unit = kind == "ascii"   ? "abcdefghij"
                             : kind == "kanji" ? "\xB4\xC1\xBB\xFA\xA4\xAB\xA4\xCA"
                                               : "ab \xB4\xC1x\xA4\xAB";
    std::string s;
    s.reserve(size + tag.size());
    while (s.size() + unit.size() <= size) s += unit;
    return s + tag;
}

std::string file_of(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Bytes of the character at the start of t (the oracle's own rule: a byte
// with bit 7 set starts a pair).
size_t first_char(const std::string& t) {
    if (t.empty()) return 0;
    return (static_cast<unsigned char>(t[0]) & 0x80) != 0 ? 2 : 1;
}

// A command as keys (cursor mode up to "#"; typed, when set, is an insert
// -mode line that follows) and the same edit on the lines.
struct Command {
    const char* name;
    std::string keys;
    std::string typed;
    std::function<void(Lines&)> oracle;
};

class LongLines : public EditorTest {
  protected:
    void type_line(const std::string& script) {
        keys(script);
        main_loop_step();
        keys("<Esc>");
        main_loop_step();
    }
};

TEST_F(LongLines, EveryLineCommandActsOnTheWholeLine) {
    const std::string ka = "\xA4\xAB";  // ka typed as romaji
    const std::vector<Command> commands = {
        {"d", "<Down>d#", "", [](Lines& v) { v.erase(v.begin() + 1); }},
        {"D", "<Down>D#", "", [](Lines& v) { v[1].clear(); }},
        {"j", "<Down>j#", "",
         [](Lines& v) {
             v[1] += v[2];
             v.erase(v.begin() + 2);
         }},
        {"y p", "<Down>yp#", "", [](Lines& v) { v.insert(v.begin() + 2, v[1]); }},
        {"d p", "<Down>dp#", "",
         [](Lines& v) {
             std::string l = v[1];
             v.erase(v.begin() + 1);
             v.insert(v.begin() + 2, l);
         }},
        {"j p", "<Down>jp#", "",
         [](Lines& v) {
             std::string l = v[2];
             v[1] += v[2];
             v[2] = l;
         }},
        {"o and a typed line", "<Down>o#", "ka<Enter>",
         [&](Lines& v) { v.insert(v.begin() + 2, ka); }},
        {"x", "<Down>x#", "", [](Lines& v) { v[1].erase(0, first_char(v[1])); }},
        {"s", "<Down>s#", "", [](Lines& v) { v[1].insert(0, " "); }},
        {"g 2 then d", "g2<Enter>d#", "", [](Lines& v) { v.erase(v.begin() + 2); }},
        {"search then d", "/<F12>zqzq<Enter><Esc>d#", "", [](Lines& v) { v.erase(v.begin() + 2); }},
        {"read a file", "<Down><Alt-r>more.txt<Enter>#", "",
         [](Lines& v) {
             Lines more = {v[2], "more"};
             v.insert(v.begin() + 2, more.begin(), more.end());
         }},
    };
    for (const char* kind : {"ascii", "kanji", "mixed"}) {
        for (size_t size : {size_t{1024}, size_t{1} << 20}) {
            const Lines original = {"head", long_line(kind, size, ""),
                                    long_line(kind, size, "zqzq"), "tail"};
            const std::string bytes = file_of(original);
            for (const Command& c : commands) {
                SCOPED_TRACE(std::string(kind) + " " + std::to_string(size) + " bytes: " + c.name);
                reset_all();
                set_exit_hook(throw_on_exit);
                write_file(dir.file("doc.txt"), bytes);
                write_file(dir.file("more.txt"), file_of({original[2], "more"}));
                start({"doc.txt"});
                ASSERT_EQ(store_lines(), 4);
                press(c.keys);
                if (!c.typed.empty()) type_line(c.typed);
                Lines want = original;
                c.oracle(want);
                press("<Alt-w>#");
                EXPECT_EQ(store_lines(), static_cast<int32_t>(want.size()));
                EXPECT_TRUE(read_file(dir.file("doc.txt")) == file_of(want))
                    << "the file differs from the edit on its lines";
                EXPECT_EQ(text_modified(), 0);
                while (undo_count() > 0) press("u#");
                press("<Alt-w>#");
                EXPECT_TRUE(read_file(dir.file("doc.txt")) == bytes) << "undo is not exact";
                closegraph();
            }
        }
    }
}

}  // namespace
