// The file codes against the iconv command: the bytes it makes of a text
// must come back from our decoder as the text, and our encoder must make the
// same bytes, whatever the blocks the bytes arrive in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filecode.h"
#include "testfiles.h"

namespace {

// The iconv command's conversion of bytes; status is its exit status.
RunResult iconv_cmd(const std::string& from, const std::string& to, const std::string& bytes) {
    TempDir dir;
    write_file(dir.file("in"), bytes);
    return run_shell(dir.path, "iconv -f " + from + " -t " + to + " in");
}

const char* iconv_name(FileCode code) {
    switch (code) {
        case FileCode::Utf8:
            return "UTF-8";
        case FileCode::Sjis:
            return "SHIFT_JIS";
        case FileCode::Jis:
            return "ISO-2022-JP";
        case FileCode::Euc:
            break;
    }
    return "EUC-JP";
}

std::string decode(FileCode code, const std::string& bytes, size_t block, DecodeReport* rep) {
    Decoder d;
    decoder_start(d, code);
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += block)
        decode_block(d, std::string_view(bytes).substr(i, block), out);
    decode_finish(d, out);
    if (rep != nullptr) *rep = d.report;
    return out;
}

std::string encode(FileCode code, const std::string& euc, size_t block, EncodeReport* rep,
                   bool bom = false) {
    Encoder e;
    encoder_start(e, code, bom);
    std::string out;
    for (size_t i = 0; i < euc.size(); i += block)
        encode_block(e, std::string_view(euc).substr(i, block), out);
    encode_finish(e, out);
    if (rep != nullptr) *rep = e.report;
    return out;
}

// Block sizes that split every kind of character and escape somewhere.
const size_t kBlocks[] = {1, 2, 3, 5, 7, 4096, size_t(-1) / 2};

std::string long_line() {
    std::string s;
    for (int i = 0; i < 40000; ++i) s += i % 3 ? "\xB4\xC1" : "a";
    return s + "\n";
}

// EUC-JP texts that fit every code.
const std::vector<std::string> kTexts = {
    "",
    "plain ASCII with \\ and ~ and {}\n",
    "\xA4\xA2\xA4\xA4\xA5\xA2 kana, \xB4\xC1\xBB\xFA kanji\n",
    "no line end \xB0\xA1",
    "CR LF\r\n\xC6\xFC\xCB\xDC\r\n",
    // ～ ＼ ∥ － ￠ ￡ ￢: the symbols whose Unicode points differ between mappings.
    "\xA1\xC1\xA1\xC0\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCC\n",
    // The last kanji of level 2 and the last symbols of the rows.
    "\xF4\xA6\xA8\xC0\xA2\xFE\n",
    std::string("\t tab, NUL \0 and DEL \x7F kept\n", 28),
    long_line(),
};

TEST(FileCode, RoundTripsAgreeWithIconv) {
    for (FileCode code : {FileCode::Utf8, FileCode::Sjis, FileCode::Jis, FileCode::Euc}) {
        for (const std::string& text : kTexts) {
            SCOPED_TRACE(std::string(filecode_name(code)) + ": " + text.substr(0, 40));
            RunResult file = iconv_cmd("EUC-JP", iconv_name(code), text);
            ASSERT_EQ(file.status, 0);
            for (size_t block : kBlocks) {
                SCOPED_TRACE(block);
                DecodeReport dr;
                EXPECT_EQ(decode(code, file.out, block, &dr), text);
                EXPECT_FALSE(dr.substituted());
                EXPECT_EQ(dr.invalid.count, 0u);
                EncodeReport er;
                std::string bytes = encode(code, text, block, &er);
                EXPECT_EQ(er.unencodable.count, 0u);
                if (code == FileCode::Jis) {
                    // Our escapes differ from iconv's; the text they carry may not.
                    RunResult back = iconv_cmd("ISO-2022-JP", "EUC-JP", bytes);
                    EXPECT_EQ(back.status, 0);
                    EXPECT_EQ(back.out, text);
                    EXPECT_EQ(decode(code, bytes, block, nullptr), text);
                } else {
                    EXPECT_EQ(bytes, file.out);
                }
            }
        }
    }
}

// Every JIS X 0208 character iconv knows, one a line.
TEST(FileCode, EveryJisCharacterMapsAsIconvDoes) {
    std::string all;
    for (int hi = 0xA1; hi <= 0xFE; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) all += {char(hi), char(lo), '\n'};
    TempDir dir;
    write_file(dir.file("all"), all);
    RunResult assigned = run_shell(
        dir.path, "iconv -c -f EUC-JP -t UTF-8 all | grep -v '^$' | iconv -f UTF-8 -t EUC-JP");
    ASSERT_EQ(assigned.status, 0);
    ASSERT_EQ(assigned.out.size(), 6879u * 3);  // the characters of JIS X 0208
    for (FileCode code : {FileCode::Utf8, FileCode::Sjis}) {
        SCOPED_TRACE(filecode_name(code));
        RunResult file = iconv_cmd("EUC-JP", iconv_name(code), assigned.out);
        ASSERT_EQ(file.status, 0);
        EncodeReport er;
        EXPECT_EQ(encode(code, assigned.out, 4096, &er), file.out);
        EXPECT_EQ(er.unencodable.count, 0u);
        DecodeReport dr;
        EXPECT_EQ(decode(code, file.out, 4096, &dr), assigned.out);
        EXPECT_FALSE(dr.substituted());
    }
}

struct TroubleCase {
    FileCode code;
    std::string bytes;
    std::string euc;   // what the editor holds
    bool unholdable;   // else invalid bytes
    uint64_t line;     // of the first case
    std::string what;  // the first case
    bool substituted;  // a 〓 stands for something the file held
};

// Lines of several lengths, so that line ends fall everywhere in a block.
std::string many_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(size_t(i % 11), 'a') + "\n";
    return s;
}

const TroubleCase kTrouble[] = {
    {FileCode::Utf8, many_lines(1000) + "\xF0\x9F\x98\x80\n", many_lines(1000) + "\xA2\xAE\n", true,
     1001, "\xF0\x9F\x98\x80", true},
    {FileCode::Utf8, "ok\n\xF0\x9F\x98\x80 x\n", "ok\n\xA2\xAE x\n", true, 2, "\xF0\x9F\x98\x80",
     true},
    // A JIS X 0213 kanji, a one-byte katakana and the full-width tilde of
    // another mapping: none is JIS X 0208 both ways.
    {FileCode::Utf8, "a\nb\n\xE4\xBF\xB1", "a\nb\n\xA2\xAE", true, 3, "\xE4\xBF\xB1", true},
    {FileCode::Utf8, "\xEF\xBD\xB1", "\xA2\xAE", true, 1, "\xEF\xBD\xB1", true},
    {FileCode::Utf8, "\xEF\xBD\x9E", "\xA2\xAE", true, 1, "\xEF\xBD\x9E", true},
    {FileCode::Utf8, "x\xFFy", "x\xA2\xAEy", false, 1, "byte 0xFF", true},
    {FileCode::Utf8, "\xC0\x80", "\xA2\xAE\xA2\xAE", false, 1, "byte 0xC0", true},
    {FileCode::Utf8, "\xED\xA0\x80", "\xA2\xAE\xA2\xAE\xA2\xAE", false, 1, "byte 0xED", true},
    // The same with bytes after them, where three-byte characters are read
    // four bytes at a time: an overlong form of a character that has an
    // EUC-JP pair (U+00A7), a surrogate, a character with none amid kanji.
    {FileCode::Utf8, "\xE0\x82\xA7xyz", "\xA2\xAE\xA2\xAE\xA2\xAExyz", false, 1, "byte 0xE0", true},
    {FileCode::Utf8, "\xED\xA0\x80xyz", "\xA2\xAE\xA2\xAE\xA2\xAExyz", false, 1, "byte 0xED", true},
    {FileCode::Utf8, "\n\xE6\xBC\xA2\xE4\xBF\xB1\xE6\xBC\xA2\n", "\n\xB4\xC1\xA2\xAE\xB4\xC1\n",
     true, 2, "\xE4\xBF\xB1", true},
    {FileCode::Utf8, "\n\n\xE3\x81", "\n\n\xA2\xAE\xA2\xAE", false, 3, "byte 0xE3", true},
    // NEC row 13, an IBM extension, the user area and a one-byte katakana.
    {FileCode::Sjis, "\x87\x40", "\xA2\xAE", true, 1, "\xE2\x91\xA0", true},
    {FileCode::Sjis, "\n\xFA\x40", "\n\xA2\xAE", true, 2, "\xE2\x85\xB0", true},
    {FileCode::Sjis, "\xF0\x40", "\xA2\xAE", true, 1, "\xEE\x80\x80", true},
    {FileCode::Sjis, "\xB1", "\xA2\xAE", true, 1, "\xEF\xBD\xB1", true},
    // A bad trail byte: the line end after it survives.
    {FileCode::Sjis, "\x81\n", "\xA2\xAE\n", false, 1, "byte 0x81", true},
    {FileCode::Sjis, "\x80", "\xA2\xAE", false, 1, "byte 0x80", true},
    // What the JIS reader cannot interpret stays as it stands.
    {FileCode::Jis, "abc\x1bXyz", "abc\x1bXyz", false, 1, "ESC", false},
    {FileCode::Jis, "\x1b$B\x7F\x1b(Jafter",
     "\x7F"
     "after",
     false, 1, "byte 0x7F", false},
    {FileCode::Jis, "\x1b$B\x30\n\x1b(B", "\x30\n", false, 1, "byte 0x30", false},
    {FileCode::Jis, "l\n\xFFz", "l\n\xFFz", false, 2, "byte 0xFF", false},
    // EUC-JP holds any bytes, as it always has, and names the first odd one.
    {FileCode::Euc, "\xB4\xC1\n\xFF\n\xB4", "\xB4\xC1\n\xFF\n\xB4", false, 2, "byte 0xFF", false},
    {FileCode::Euc, "\x8E\xE0\x8F\xB0\xA1", "\x8E\xE0\x8F\xB0\xA1", false, 1, "byte 0x8E", false},
};

TEST(FileCode, TroubleIsReportedAndNothingIsDropped) {
    for (const TroubleCase& c : kTrouble) {
        SCOPED_TRACE(std::string(filecode_name(c.code)) + ": " + c.bytes);
        for (size_t block : kBlocks) {
            SCOPED_TRACE(block);
            DecodeReport r;
            EXPECT_EQ(decode(c.code, c.bytes, block, &r), c.euc);
            const CodeTrouble& t = c.unholdable ? r.unholdable : r.invalid;
            EXPECT_GE(t.count, 1u);
            EXPECT_EQ(t.line, c.line);
            EXPECT_EQ(t.what, c.what);
            EXPECT_EQ((c.unholdable ? r.invalid : r.unholdable).count, 0u);
            EXPECT_EQ(r.substituted(), c.substituted);
        }
    }
}

// EUC-JP bytes that a code cannot write: each is written as 〓 and named.
TEST(FileCode, UnencodableTextIsReported) {
    struct Case {
        FileCode code;
        std::string euc, bytes, what;
        uint64_t line;
    };
    const Case cases[] = {
        {FileCode::Utf8, "a\n\x8E\xB1", "a\n\xE3\x80\x93", "\xEF\xBD\xB1", 2},
        {FileCode::Utf8, "\xA4", "\xE3\x80\x93", "byte 0xA4", 1},
        {FileCode::Sjis, "\xAD\xA1x", "\x81\xACx", "byte 0xAD", 1},
        {FileCode::Sjis, "\x8F\xB0\xA1", "\x81\xAC", "\xE4\xB8\x82", 1},
        {FileCode::Jis, "\xFF", "\x1b$B\x22\x2E\x1b(J", "byte 0xFF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.euc);
        for (size_t block : kBlocks) {
            EncodeReport r;
            EXPECT_EQ(encode(c.code, c.euc, block, &r), c.bytes);
            EXPECT_EQ(r.unencodable.count, 1u);
            EXPECT_EQ(r.unencodable.line, c.line);
            EXPECT_EQ(r.unencodable.what, c.what);
        }
    }
}

TEST(FileCode, ByteOrderMarkIsReadAndWrittenBack) {
    const std::string file = "\xEF\xBB\xBF\xE6\xBC\xA2\n";
    for (size_t block : kBlocks) {
        DecodeReport r;
        EXPECT_EQ(decode(FileCode::Utf8, file, block, &r), "\xB4\xC1\n");
        EXPECT_TRUE(r.bom);
        EXPECT_EQ(encode(FileCode::Utf8, "\xB4\xC1\n", block, nullptr, true), file);
    }
    DecodeReport r;
    EXPECT_EQ(decode(FileCode::Utf8, "\xEF\xBB", 1, &r), "\xA2\xAE\xA2\xAE");
    EXPECT_FALSE(r.bom);
    // Only a file's first bytes are a mark.
    EXPECT_EQ(decode(FileCode::Utf8, "a\xEF\xBB\xBF", 1, &r), "a\xA2\xAE");
    EXPECT_EQ(r.unholdable.what, "\xEF\xBB\xBF");
}

TEST(FileCode, Detection) {
    struct Case {
        std::string bytes;
        FileCode code;
    };
    std::string utf8 = iconv_cmd("EUC-JP", "UTF-8", kTexts[2]).out;
    std::string sjis = iconv_cmd("EUC-JP", "SHIFT_JIS", kTexts[2]).out;
    std::string jis = iconv_cmd("EUC-JP", "ISO-2022-JP", kTexts[2]).out;
    std::string cut = iconv_cmd("EUC-JP", "UTF-8", kTexts[3]).out;
    const Case cases[] = {
        {"", FileCode::Euc},
        {"ascii only\n", FileCode::Euc},
        {kTexts[2], FileCode::Euc},
        {utf8, FileCode::Utf8},
        {sjis, FileCode::Sjis},
        {jis, FileCode::Jis},
        {"\xEF\xBB\xBF", FileCode::Utf8},
        {"\xEF\xBB\xBF\xB4\xC1", FileCode::Utf8},  // the mark decides
        // Short texts valid in two codes stay EUC-JP: 亜 in EUC-JP is Ǻ in
        // UTF-8, and a one-byte katakana pair of Shift_JIS.
        {"\xC7\xBA", FileCode::Euc},
        {"\xB0\xA1", FileCode::Euc},
        {"\xE3\x81\x82", FileCode::Utf8},                // あ: no EUC-JP trail byte 0x81
        {"\x82\xA0", FileCode::Sjis},                    // あ in Shift_JIS
        {cut.substr(0, cut.size() - 1), FileCode::Euc},  // ends inside a character
        {"\x1b$Bx", FileCode::Jis},
        {"\x1b$B\xB4\xC1", FileCode::Euc},  // escapes beside 8-bit bytes
        {"\x1b"
         "X",
         FileCode::Euc},  // no escape of JIS
        {"\xFF\xFE", FileCode::Euc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        bool bom = false;
        EXPECT_EQ(detect_code(c.bytes, &bom), c.code);
        EXPECT_EQ(bom, c.bytes.rfind("\xEF\xBB\xBF", 0) == 0);
        // Fed in pieces split at every place, the answer is the same.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            CodeDetector d;
            detect_feed(d, std::string_view(c.bytes).substr(0, cut));
            detect_feed(d, std::string_view(c.bytes).substr(cut));
            EXPECT_EQ(detect_result(d), c.code) << cut;
        }
    }
}

TEST(FileCode, StringsAndNames) {
    std::string out, bad;
    EXPECT_TRUE(utf8_to_euc("\xE6\xBC\xA2 x", &out, &bad));
    EXPECT_EQ(out, "\xB4\xC1 x");
    EXPECT_FALSE(utf8_to_euc("a\xE6\xBC\xA2\xF0\x9F\x98\x80\xFF", &out, &bad));
    EXPECT_EQ(bad, "\xF0\x9F\x98\x80");
    EXPECT_TRUE(euc_to_utf8("\xB4\xC1 x", &out, &bad));
    EXPECT_EQ(out, "\xE6\xBC\xA2 x");
    EXPECT_FALSE(euc_to_utf8("\x8E\xB1", &out, &bad));
    EXPECT_EQ(bad, "\xEF\xBD\xB1");

    for (FileCode code : {FileCode::Euc, FileCode::Jis, FileCode::Utf8, FileCode::Sjis}) {
        FileCode back;
        ASSERT_TRUE(filecode_parse(filecode_name(code), &back));
        EXPECT_EQ(back, code);
    }
    FileCode c;
    EXPECT_TRUE(filecode_parse("UTF8", &c));
    EXPECT_EQ(c, FileCode::Utf8);
    EXPECT_FALSE(filecode_parse("utf-8", &c));
    EXPECT_FALSE(filecode_parse("", &c));
    EXPECT_STREQ(filecode_label(FileCode::Sjis), "SJIS");
}

}  // namespace
