// The file codes against the iconv command: the bytes it makes of a text
// must come back from our decoder as the text, and our encoder must make the
// same bytes, whatever the blocks the bytes arrive in.
#include <gtest/gtest.h>

#include <iconv.h>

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
    std::string euc;                  // what the editor holds
    CodeTrouble DecodeReport::*kind;  // the trouble reported
    uint64_t line;                    // of the first case
    std::string what;                 // the first case
    bool substituted;                 // a 〓 stands for something the file held
};

// Lines of several lengths, so that line ends fall everywhere in a block.
std::string many_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(size_t(i % 11), 'a') + "\n";
    return s;
}

constexpr CodeTrouble DecodeReport::*kU = &DecodeReport::unholdable;
constexpr CodeTrouble DecodeReport::*kI = &DecodeReport::invalid;
constexpr CodeTrouble DecodeReport::*kF = &DecodeReport::foreign;

const TroubleCase kTrouble[] = {
    {FileCode::Utf8, many_lines(1000) + "\xF0\x9F\x98\x80\n", many_lines(1000) + "\xA2\xAE\n", kU,
     1001, "\xF0\x9F\x98\x80", true},
    {FileCode::Utf8, "ok\n\xF0\x9F\x98\x80 x\n", "ok\n\xA2\xAE x\n", kU, 2, "\xF0\x9F\x98\x80",
     true},
    // A JIS X 0213 kanji and the full-width tilde of
    // another mapping: none is JIS X 0208 both ways.
    {FileCode::Utf8, "a\nb\n\xE4\xBF\xB1", "a\nb\n\xA2\xAE", kU, 3, "\xE4\xBF\xB1", true},
    {FileCode::Utf8, "\xEF\xBD\x9E", "\xA2\xAE", kU, 1, "\xEF\xBD\x9E", true},
    {FileCode::Utf8, "x\xFFy", "x\xA2\xAEy", kI, 1, "byte 0xFF", true},
    {FileCode::Utf8, "\xC0\x80", "\xA2\xAE\xA2\xAE", kI, 1, "byte 0xC0", true},
    {FileCode::Utf8, "\xED\xA0\x80", "\xA2\xAE\xA2\xAE\xA2\xAE", kI, 1, "byte 0xED", true},
    // The same with bytes after them, where three-byte characters are read
    // four bytes at a time: an overlong form of a character that has an
    // EUC-JP pair (U+00A7), a surrogate, a character with none amid kanji.
    {FileCode::Utf8, "\xE0\x82\xA7xyz", "\xA2\xAE\xA2\xAE\xA2\xAExyz", kI, 1, "byte 0xE0", true},
    {FileCode::Utf8, "\xED\xA0\x80xyz", "\xA2\xAE\xA2\xAE\xA2\xAExyz", kI, 1, "byte 0xED", true},
    {FileCode::Utf8, "\n\xE6\xBC\xA2\xE4\xBF\xB1\xE6\xBC\xA2\n", "\n\xB4\xC1\xA2\xAE\xB4\xC1\n", kU,
     2, "\xE4\xBF\xB1", true},
    {FileCode::Utf8, "\n\n\xE3\x81", "\n\n\xA2\xAE\xA2\xAE", kI, 3, "byte 0xE3", true},
    // NEC row 13, an IBM extension and the user area.
    {FileCode::Sjis, "\x87\x40", "\xA2\xAE", kU, 1, "\xE2\x91\xA0", true},
    {FileCode::Sjis, "\n\xFA\x40", "\n\xA2\xAE", kU, 2, "\xE2\x85\xB0", true},
    {FileCode::Sjis, "\xF0\x40", "\xA2\xAE", kU, 1, "\xEE\x80\x80", true},
    // A bad trail byte: the line end after it survives.
    {FileCode::Sjis, "\x81\n", "\xA2\xAE\n", kI, 1, "byte 0x81", true},
    {FileCode::Sjis, "\x80", "\xA2\xAE", kI, 1, "byte 0x80", true},
    // What 7-bit JIS cannot give back stays as it stands, and the text is
    // marked as one a save would alter.
    {FileCode::Jis, "\x1b$B\x7F\x1b(Jafter",
     "\x7F"
     "after",
     kF, 1, "byte 0x7F", true},
    {FileCode::Jis, "\x1b$B\x30\n\x1b(B", "\x30\n", kF, 1, "byte 0x30", true},
    {FileCode::Jis, "l\n\xFFz", "l\n\xFFz", kF, 2, "byte 0xFF", true},
    {FileCode::Jis, "\x1b(I\x60", "\x60", kF, 1, "byte 0x60", true},
    // Sets the text does not hold: the escape and the run stay byte for byte.
    {FileCode::Jis, "a\n\x1b$(D\x30\x21\x1b(Bz", "a\n\x1b$(D\x30\x21z", kF, 2, "ESC $ ( D", true},
    {FileCode::Jis, "\x1b$(Q\x2E\x22\x1b(B", "\x1b$(Q\x2E\x22", kF, 1, "ESC $ ( Q", true},
    {FileCode::Jis, "\x1b$(O\x2E\x22\x1b$B\x30\x21", "\x1b$(O\x2E\x22\xB0\xA1", kF, 1, "ESC $ ( O",
     true},
    {FileCode::Jis, "\x1b$(P\x21\x21", "\x1b$(P\x21\x21", kF, 1, "ESC $ ( P", true},
    {FileCode::Jis, "\x1b$A\x30\x21", "\x1b$A\x30\x21", kF, 1, "ESC $ A", true},
    {FileCode::Jis, "\x1b.A\x1bNA", "\x1b.A\x1bNA", kF, 1, "ESC . A", true},
    {FileCode::Jis, "x\x1b(", "x\x1b(", kF, 1, "ESC (", true},
    // An ESC that begins no sequence, right before one that is read: in the
    // text it meets the byte after that one, here an intermediate byte.
    {FileCode::Jis, "\x1b\x1b(B'", "\x1b'", kF, 1, "ESC", true},
    {FileCode::Jis, "a\n\x1b\x1b$B \x1b(B", "a\n\x1b ", kF, 2, "ESC", true},
    {FileCode::Jis, "\x1b(\n", "\x1b(\n", kF, 1, "ESC (", true},
    // EUC-JP holds any bytes, as it always has, and names the first odd one.
    {FileCode::Euc, "\xB4\xC1\n\xFF\n\xB4", "\xB4\xC1\n\xFF\n\xB4", kI, 2, "byte 0xFF", false},
    {FileCode::Euc, "\x8E\xE0\x8F\xB0\xA1", "\x8E\xE0\x8F\xB0\xA1", kI, 1, "byte 0x8E", false},
};

TEST(FileCode, TroubleIsReportedAndNothingIsDropped) {
    for (const TroubleCase& c : kTrouble) {
        SCOPED_TRACE(std::string(filecode_name(c.code)) + ": " + c.bytes);
        for (size_t block : kBlocks) {
            SCOPED_TRACE(block);
            DecodeReport r;
            EXPECT_EQ(decode(c.code, c.bytes, block, &r), c.euc);
            const CodeTrouble& t = r.*c.kind;
            EXPECT_GE(t.count, 1u);
            EXPECT_EQ(t.line, c.line);
            EXPECT_EQ(t.what, c.what);
            for (CodeTrouble DecodeReport::*other : {kU, kI, kF})
                if (other != c.kind) {
                    EXPECT_EQ((r.*other).count, 0u);
                }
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
        {FileCode::Utf8, "a\n\x8E\xE0", "a\n\xE3\x80\x93", "byte 0x8E", 2},
        {FileCode::Utf8, "\xA4", "\xE3\x80\x93", "byte 0xA4", 1},
        // Named by its eucJP-ms code point: ① of NEC row 13.
        {FileCode::Sjis, "\xAD\xA1x", "\x81\xACx", "\xE2\x91\xA0", 1},
        {FileCode::Sjis, "\x8F\xB0\xA1", "\x81\xAC", "\xE4\xB8\x82", 1},
        {FileCode::Jis, "\xFF", "\x1b$B\x22\x2E\x1b(J", "byte 0xFF", 1},
        // What would read back otherwise: a lone byte of a pair, JIS X 0212,
        // a katakana byte outside the set, an escape sequence of the text.
        {FileCode::Jis, "x\xA4y", "x\x1b$B\x22\x2E\x1b(Jy", "byte 0xA4", 1},
        {FileCode::Jis, "\n\x8F\xB0\xA1", "\n\x1b$B\x22\x2E\x1b(J", "\xE4\xB8\x82", 2},
        {FileCode::Jis, "\x8E\xE0", "\x1b$B\x22\x2E\x1b(J", "byte 0x8E", 1},
        {FileCode::Jis, "a\n\x1b(I1", "a\n\x1b(I1", "ESC ( I", 2},
        {FileCode::Jis, "\x1b$(D", "\x1b$(D", "ESC $ ( D", 1},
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

// Every designation of 7-bit JIS in ISO-2022-JP-2004 and JIS X 0201: the
// sets the text holds read as iconv reads them, and written back so iconv
// reads the same text; an ESC that begins no sequence stays as it is.
TEST(FileCode, EveryJisDesignationIsReadAsIconvReadsIt) {
    std::string kana;  // every one-byte katakana
    for (int c = 0x21; c <= 0x5F; ++c) kana += char(c);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ASCII", "\x1b(Babc \\ ~\n"},
        {"JIS X 0201 Roman", "\x1b(Jabc\x1b(B\n"},
        {"JIS X 0201 katakana", "a\x1b(I" + kana + "\x1b(B z\n"},
        {"katakana across a line end", "\x1b(I12\n34\x1b(B\n"},
        {"JIS X 0208-1978", "\x1b$@\x30\x21\x1b(B\n"},
        {"JIS X 0208-1983", "\x1b$B\x30\x21\x34\x41\x1b(B\n"},
        {"JIS X 0208-1990", "\x1b&@\x1b$B\x30\x21\x1b(B\n"},
        {"katakana then kanji then ASCII", "\x1b(I1\x1b$B\x30\x21\x1b(Bz\n"},
        {"a lone ESC", "abc\x1bXyz\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult want = iconv_cmd("ISO-2022-JP-3", "EUC-JP", c.bytes);
        if (std::string(c.what) != "a lone ESC") {
            ASSERT_EQ(want.status, 0);
        } else {
            want.out = c.bytes;
        }
        for (size_t block : kBlocks) {
            SCOPED_TRACE(block);
            DecodeReport dr;
            EXPECT_EQ(decode(FileCode::Jis, c.bytes, block, &dr), want.out);
            EXPECT_FALSE(dr.substituted());
            EncodeReport er;
            const std::string bytes = encode(FileCode::Jis, want.out, block, &er);
            EXPECT_EQ(er.unencodable.count, 0u);
            EXPECT_EQ(decode(FileCode::Jis, bytes, block, nullptr), want.out);
            if (std::string(c.what) != "a lone ESC") {
                EXPECT_EQ(iconv_cmd("ISO-2022-JP-3", "EUC-JP", bytes).out, want.out);
            }
        }
    }
}

// The one-byte katakana through every code, against iconv.
TEST(FileCode, OneByteKatakanaInEveryCode) {
    std::string text = "a ";
    for (int c = 0xA1; c <= 0xDF; ++c) text += {'\x8E', char(c)};
    text += " \xB4\xC1\x8E\xB1z\n";
    for (FileCode code : {FileCode::Utf8, FileCode::Sjis, FileCode::Jis, FileCode::Euc}) {
        SCOPED_TRACE(filecode_name(code));
        const char* name = code == FileCode::Jis ? "ISO-2022-JP-3" : iconv_name(code);
        RunResult file = iconv_cmd("EUC-JP", name, text);
        ASSERT_EQ(file.status, 0);
        for (size_t block : kBlocks) {
            SCOPED_TRACE(block);
            DecodeReport dr;
            EXPECT_EQ(decode(code, file.out, block, &dr), text);
            EXPECT_FALSE(dr.substituted());
            EncodeReport er;
            const std::string bytes = encode(code, text, block, &er);
            EXPECT_EQ(er.unencodable.count, 0u);
            if (code == FileCode::Jis)
                EXPECT_EQ(iconv_cmd(name, "EUC-JP", bytes).out, text);
            else
                EXPECT_EQ(bytes, file.out);
        }
    }
}

// Decodes bytes with extra characters held in x, in blocks.
std::string decode_extras(FileCode code, const std::string& bytes, size_t block, ExtraChars& x,
                          DecodeReport* rep) {
    Decoder d;
    decoder_start(d, code);
    d.extras = &x;
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += block)
        decode_block(d, std::string_view(bytes).substr(i, block), out);
    decode_finish(d, out);
    *rep = d.report;
    return out;
}

std::string encode_extras(FileCode code, const std::string& euc, size_t block, const ExtraChars& x,
                          EncodeReport* rep) {
    Encoder e;
    encoder_start(e, code);
    e.extras = &x;
    std::string out;
    for (size_t i = 0; i < euc.size(); i += block)
        encode_block(e, std::string_view(euc).substr(i, block), out);
    encode_finish(e, out);
    *rep = e.report;
    return out;
}

// What iconv's cd makes of one character in (its state reset first), or ""
// when it cannot convert it whole.
std::string iconv_char(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* ip = const_cast<char*>(in.data());
    char* op = out;
    size_t il = in.size(), ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 ||
        iconv(cd, nullptr, nullptr, &op, &ol) == size_t(-1))
        return std::string();
    return std::string(out, sizeof out - ol);
}

// Characters gathered into texts of at most 900, 40 a line: as many extra
// characters as a text holds, with room to spare.
struct CharTexts {
    std::vector<std::string> texts{std::string()};
    int in_text = 0;
    void add(const std::string& c) {
        if (in_text == 900) {
            texts.emplace_back();
            in_text = 0;
        }
        texts.back() += c + (++in_text % 40 == 0 ? "\n" : "");
    }
};

// Every character of the Windows form of Shift_JIS (CP932) without a JIS X
// 0208 form, in texts of at most 940 of them: held, written back byte for
// byte, and in UTF-8 as iconv's CP932 reads them; the same for eucJP-ms's
// characters, and the user-defined characters of an EUC-JP file.
TEST(FileCode, ExtraCharactersOfEachCodeComeBack) {
    // The pairs are sorted with the C library's iconv, the texts checked
    // with the iconv command.
    iconv_t jis_cd = iconv_open("EUC-JP", "SHIFT_JIS"), win_cd = iconv_open("UTF-8", "CP932");
    ASSERT_NE(jis_cd, iconv_t(-1));
    ASSERT_NE(win_cd, iconv_t(-1));
    auto converts = [](iconv_t cd, const std::string& in) { return !iconv_char(cd, in).empty(); };
    CharTexts sjis_texts;
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if ((lead > 0x9F && lead < 0xE0) || trail == 0x7F) continue;
            const std::string pair = {char(lead), char(trail)};
            if (!converts(win_cd, pair) || (converts(jis_cd, pair) && lead < 0xF0)) continue;
            sjis_texts.add(pair);
        }
    iconv_close(jis_cd);
    iconv_close(win_cd);
    ASSERT_GT(sjis_texts.texts.size(), 2u);
    for (const std::string& sjis : sjis_texts.texts) {
        RunResult utf8 = iconv_cmd("CP932", "UTF-8", sjis);
        ASSERT_EQ(utf8.status, 0);
        for (size_t block : {size_t(1), size_t(3), size_t(4096)}) {
            ExtraChars x;
            DecodeReport dr;
            const std::string euc = decode_extras(FileCode::Sjis, sjis, block, x, &dr);
            EXPECT_FALSE(dr.substituted());
            EncodeReport er;
            EXPECT_TRUE(encode_extras(FileCode::Sjis, euc, block, x, &er) == sjis);
            EXPECT_EQ(er.unencodable.count, 0u);
            EXPECT_TRUE(encode_extras(FileCode::Utf8, euc, block, x, &er) == utf8.out);
            EXPECT_EQ(er.unencodable.count, 0u);
            EXPECT_STREQ(filecode_variant_label(FileCode::Sjis, &x), "CP932");
        }
    }
    // Every eucJP-ms character with no JIS X 0208 form (NEC row 13, the
    // user-defined rows, JIS X 0212 and the IBM extensions after 0x8F), in
    // texts of at most 900: back in EUC-JP byte for byte, and in UTF-8 as
    // iconv's EUC-JP-MS reads them.
    iconv_t ms_cd = iconv_open("UTF-8", "EUC-JP-MS"), euc_cd = iconv_open("UTF-8", "EUC-JP");
    CharTexts ms_texts;
    for (int hi = 0xA1; hi <= 0xFE; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo)
            for (const std::string& code :
                 {std::string{char(hi), char(lo)}, std::string{'\x8F', char(hi), char(lo)}}) {
                if (!converts(ms_cd, code) || (code.size() == 2 && converts(euc_cd, code)))
                    continue;
                ms_texts.add(code);
            }
    iconv_close(ms_cd);
    iconv_close(euc_cd);
    ASSERT_GT(ms_texts.texts.size(), 8u);
    for (const std::string& euc : ms_texts.texts) {
        RunResult utf8 = iconv_cmd("EUC-JP-MS", "UTF-8", euc);
        ASSERT_EQ(utf8.status, 0);
        ExtraChars x;
        DecodeReport dr;
        const std::string held = decode_extras(FileCode::Euc, euc, 4096, x, &dr);
        EXPECT_FALSE(dr.substituted());
        EncodeReport er;
        EXPECT_TRUE(encode_extras(FileCode::Euc, held, 4096, x, &er) == euc);
        EXPECT_EQ(er.unencodable.count, 0u);
        EXPECT_TRUE(encode_extras(FileCode::Utf8, held, 4096, x, &er) == utf8.out);
        EXPECT_EQ(er.unencodable.count, 0u);
        EXPECT_STREQ(filecode_variant_label(FileCode::Euc, &x), "EUC-MS");
    }
    // EUC-JP's user-defined rows, beside an extra character from UTF-8.
    const std::string euc_file = "a\xF5\xA1\xFE\xFE\xB4\xC1\n";
    ExtraChars x;
    DecodeReport dr;
    const std::string held = decode_extras(FileCode::Euc, euc_file, 1, x, &dr);
    std::string more;
    ASSERT_TRUE(utf8_to_euc("\xF0\x9F\x8D\xA3", &more, nullptr, &x));
    EncodeReport er;
    EXPECT_TRUE(encode_extras(FileCode::Euc, held, 2, x, &er) == euc_file);
    EXPECT_EQ(er.unencodable.count, 0u);
    encode_extras(FileCode::Euc, held + more, 2, x, &er);
    EXPECT_EQ(code_point_name(er.unencodable.what), "U+1F363");
}

// Every JIS X 0213 character with no JIS X 0208 form (both planes, those
// of two code points too), in texts of at most 900, as iconv's
// ISO-2022-JP-3 writes them: held as extra characters in blocks of every
// size, written back byte for byte, and in UTF-8 as iconv reads them; a
// character read from UTF-8 is written so only in a text read with them.
TEST(FileCode, JisX0213OfIso2022Jp2004ComesBack) {
    iconv_t x_cd = iconv_open("UTF-8", "EUC-JISX0213"), euc_cd = iconv_open("UTF-8", "EUC-JP");
    ASSERT_NE(x_cd, iconv_t(-1));
    ASSERT_NE(euc_cd, iconv_t(-1));
    CharTexts texts;
    for (int plane = 1; plane <= 2; ++plane)
        for (int hi = 0xA1; hi <= 0xFE; ++hi)
            for (int lo = 0xA1; lo <= 0xFE; ++lo) {
                const std::string pair = {char(hi), char(lo)};
                const std::string u = iconv_char(x_cd, plane == 1 ? pair : "\x8F" + pair);
                if (u.empty() || (plane == 1 && iconv_char(euc_cd, pair) == u)) continue;
                texts.add(u);
            }
    iconv_close(x_cd);
    iconv_close(euc_cd);
    ASSERT_GT(texts.texts.size(), 4u);
    for (std::string& utf8 : texts.texts) {
        utf8 += "\xE6\xBC\xA2 ok\n";  // 漢
        const RunResult jis = iconv_cmd("UTF-8", "ISO-2022-JP-3", utf8);
        ASSERT_EQ(jis.status, 0);
        const RunResult back = iconv_cmd("ISO-2022-JP-3", "UTF-8", jis.out);
        ASSERT_EQ(back.status, 0);
        for (size_t block : {size_t(1), size_t(3), size_t(4096)}) {
            ExtraChars x;
            DecodeReport dr;
            const std::string euc = decode_extras(FileCode::Jis, jis.out, block, x, &dr);
            EXPECT_FALSE(dr.substituted());
            EXPECT_TRUE(x.read_x0213());
            EncodeReport er;
            EXPECT_TRUE(encode_extras(FileCode::Jis, euc, block, x, &er) == jis.out);
            EXPECT_EQ(er.unencodable.count, 0u);
            EXPECT_TRUE(encode_extras(FileCode::Utf8, euc, block, x, &er) == back.out);
            EXPECT_EQ(er.unencodable.count, 0u);
        }
    }
    // Read from UTF-8 the same characters are written as iconv writes them
    // where the text was read with the planes, and refused otherwise.
    const std::string utf8 =
        "\xEF\xA8\x91\xE6\xA9\x8B\xE7\xB9\xAB\xF0\xA0\x82\x89"
        "a\n";  // 﨑橋繫𠂉
    const RunResult jis = iconv_cmd("UTF-8", "ISO-2022-JP-3", utf8);
    ASSERT_EQ(jis.status, 0);
    for (bool read_so : {false, true}) {
        ExtraChars x;
        if (read_so) {
            DecodeReport dr;
            decode_extras(FileCode::Jis, "\x1B$(Q\x1B(Bx", 1, x, &dr);
            EXPECT_FALSE(dr.substituted());
        }
        std::string euc;
        ASSERT_TRUE(utf8_to_euc(utf8, &euc, nullptr, &x));
        EncodeReport er;
        const std::string out = encode_extras(FileCode::Jis, euc, 2, x, &er);
        if (read_so) {
            EXPECT_TRUE(out == jis.out);
            EXPECT_EQ(er.unencodable.count, 0u);
        } else {
            EXPECT_EQ(code_point_name(er.unencodable.what), "U+FA11");
        }
    }
    // A code of the user-defined rows of JIS X 0208 (u!, the text's pair
    // 0xF5A1) beside them keeps a pair of its own, and its bytes.
    {
        const std::string own = "\x1B$(Q~~\x1B$Bu!4A\x1B(B\n";  // 繫, u!, 漢
        ExtraChars x;
        DecodeReport rep;
        const std::string euc = decode_extras(FileCode::Jis, own, 1, x, &rep);
        EXPECT_FALSE(rep.substituted());
        ASSERT_EQ(euc.size(), 7u);
        EXPECT_NE(euc.substr(0, 2), euc.substr(2, 2));
        EXPECT_EQ(euc.substr(4, 2), "\xB4\xC1");
        EncodeReport er;
        EXPECT_TRUE(encode_extras(FileCode::Jis, euc, 1, x, &er) == own);
        EXPECT_EQ(er.unencodable.count, 0u);
    }
    // A file whose one-byte runs begin with ESC ( J keeps them, and a JIS
    // X 0208 character in a run of plane 1 stays there (繫 橋, ESC ( J).  A
    // cell JIS X 0208 leaves empty (row 12) is read after ESC $ B as its
    // bytes, and written there again, not in the run of plane 1 before it.
    for (const std::string& file :
         {std::string("a\x1B$(Q~~66\x1B(Jb\n"), std::string("x\x1B$(O-!\x1B(J\n"),
          std::string("\x1B$(Q~~\x1B$B,u!~,~\x1B(B\n")}) {
        ExtraChars x;
        DecodeReport rep;
        const std::string euc = decode_extras(FileCode::Jis, file, 2, x, &rep);
        EXPECT_FALSE(rep.substituted());
        EncodeReport er;
        EXPECT_TRUE(encode_extras(FileCode::Jis, euc, 3, x, &er) == file);
    }
    // Without a table of extra characters the planes are sets the text
    // does not hold, kept and reported.
    DecodeReport dr;
    decode(FileCode::Jis, jis.out, 1, &dr);
    EXPECT_TRUE(dr.substituted());
    EXPECT_EQ(dr.foreign.what, "ESC $ ( O");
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
    EXPECT_TRUE(euc_to_utf8("\x8E\xB1", &out, &bad));
    EXPECT_EQ(out, "\xEF\xBD\xB1");
    EXPECT_FALSE(euc_to_utf8("\x8F\xB0\xA1", &out, &bad));
    EXPECT_EQ(bad, "\xE4\xB8\x82");
    EXPECT_EQ(code_point_name(bad), "U+4E02");
    EXPECT_EQ(code_point_name("byte 0xFF"), "byte 0xFF");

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
