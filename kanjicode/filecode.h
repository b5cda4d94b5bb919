// The file codes of a text: detection of a file's code, and conversion of a
// file's bytes to the EUC-JP the editor holds and back, block by block as a
// loader reads and a saver writes.
//
// The editor holds ASCII, JIS X 0208 and the one-byte katakana of JIS X
// 0201 in EUC-JP.  A character of a UTF-8
// or Shift_JIS file fits when the mapping of glibc's iconv takes it to a JIS
// X 0208 code and that code back to the very same bytes; every other
// character (an emoji, a JIS X 0213 kanji, a vendor
// extension of Shift_JIS) is replaced by 〓 and reported, so the caller can
// keep such a text from being saved.  Shift_JIS is the mapping of iconv's
// SHIFT_JIS: its double-byte codes are the JIS X 0208 positions, so every
// code round trips through EUC-JP; CP932 maps six symbols (〜 ‖ − ¢ £ ¬) to
// other Unicode points than EUC-JP does, and they would not come back.
// Bytes 0x00..0x7F are ASCII in every code.
//
// EUC-JP is read as it stands, any byte as the editor always held it (a
// byte that is no EUC-JP is named in the report); its one-byte katakana
// (0x8E and a byte 0xA1..0xDF) is a two-byte character of the text, which
// Shift_JIS holds as its single byte and UTF-8 as U+FF61..U+FF9F.
//
// 7-bit JIS: ESC $ B and ESC $ @ designate JIS X 0208 (ESC & @ before them
// only announces its 1990 edition, and stays in the text), ESC ( I the one-byte katakana, held as
// EUC-JP's 0x8E pairs; ESC ( B, ESC ( J and ESC ( H go back to one-byte
// characters.  The writer puts ESC $ B before a run of JIS X 0208, ESC ( I
// before a run of katakana, and ESC ( J after either, so no line ends
// inside a run.  Where the text holds extra characters (a decoder with
// extras), the planes of JIS X 0213 of ISO-2022-JP-2004 and -3 (ESC $ ( Q,
// ESC $ ( O, ESC $ ( P) are read too: a JIS X 0208 character of their runs
// as the text's own, any other as an extra character that keeps its escape
// and cell, and the writer puts each back after that escape; the text then
// remembers it was read so, and a character typed or pasted that JIS X
// 0213 holds is written in its plane too (after ESC $ ( O, or ESC $ ( Q for
// those the 2004 edition added, as iconv's ISO-2022-JP-3 writes them); a
// JIS X 0208 character goes on in a run of plane 1, and one-byte runs
// begin with the file's first one-byte escape, ESC ( B or ESC ( J (ESC ( B
// when it had none).  A code of JIS X 0208's user-defined rows 0x75..0x7E
// read so takes a pair of the table too, with its bytes, as the pairs of
// extra characters lie in those rows.  Any other designation
// (JIS X 0212, JIS X 0213 where no extra characters are held, another
// country's set) is a set the text does not hold: its escape
// and its run stay in the text byte for byte and are reported as foreign,
// as is a byte the writer would not give back (0x7F or a lone byte in a
// run, a byte over 0x7F), so the caller can keep such a text from being
// saved.  An ESC that begins no escape sequence stays as it stands.  A line
// end inside a run is a line end, and the run goes on.
//
// Line ends (LF or CR LF), TABs and NULs pass through every conversion
// unchanged; cutting lines is the caller's business.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class FileCode : uint8_t { Euc, Jis, Utf8, Sjis };
constexpr size_t kFileCodes = 4;

// The sets of 7-bit JIS a decoder or encoder is in.
constexpr uint8_t kJisAscii = 0;    // one-byte characters
constexpr uint8_t kJisKanji = 1;    // JIS X 0208
constexpr uint8_t kJisKana = 2;     // JIS X 0201 katakana
constexpr uint8_t kJisForeign = 3;  // a set the text does not hold (decoders only)
// The planes of JIS X 0213, by the final byte of their escape ESC $ ( F:
// plane 1 of ISO-2022-JP-3 (O), plane 2 (P), plane 1 of ISO-2022-JP-2004
// (Q).  Read and written only where the text holds extra characters.
constexpr uint8_t kJisPlane1Old = 4;  // ESC $ ( O
constexpr uint8_t kJisPlane2 = 5;     // ESC $ ( P
constexpr uint8_t kJisPlane1 = 6;     // ESC $ ( Q

// What a file code is.  Every property of a code lives here (and its
// reading and writing beside it in filecode.cpp), so callers ask the
// record rather than compare codes.
struct CodeInfo {
    FileCode code;
    const char* name;   // the setting name: euc, jis, utf8, sjis
    const char* label;  // the status line's: EUC, JIS, UTF8, SJIS
    bool converts;      // its files are converted to and from the text's EUC-JP
    bool bom;           // a UTF-8 byte-order mark may begin its files, and is written back
    FileCode next;      // the code ALT-c steps to
    const char* holds;  // what its files can hold, in words
};
const CodeInfo& filecode_info(FileCode code);

// Setting names: euc, jis, utf8, sjis.
const char* filecode_name(FileCode code);
// Status-line labels: EUC, JIS, UTF8, SJIS.
const char* filecode_label(FileCode code);
// True for every code but EUC-JP, the text's own: its files are converted
// as they are read and written.
bool filecode_converts(FileCode code);
// Reads a setting name (case does not matter); false for any other word.
bool filecode_parse(std::string_view word, FileCode* code);

// The detection of a whole file's code, fed with its blocks in order.
struct CodeDetector {
    uint64_t fed = 0;                        // bytes seen so far
    bool utf8_ok = true;                     // every byte so far fits UTF-8
    bool euc_ok = true;                      // every byte so far fits EUC-JP
    bool sjis_ok = true;                     // every byte so far fits Shift_JIS
    bool high = false;                       // a byte over 0x7F was seen
    bool jis_esc = false;                    // an escape of 7-bit JIS was seen
    bool bom = false;                        // the file begins with the UTF-8 byte-order mark
    bool no_bom = false;                     // its first bytes are no byte-order mark
    uint8_t utf8_need = 0;                   // continuation bytes still due
    uint8_t utf8_lo = 0x80, utf8_hi = 0xBF;  // range of the next continuation byte
    uint8_t euc_state = 0;
    uint8_t sjis_state = 0;
    uint8_t esc_state = 0;
};

void detect_feed(CodeDetector& d, std::string_view block);
// The code of everything fed: a byte-order mark, or valid UTF-8 that is not
// valid EUC-JP, is UTF-8; JIS escapes and no byte over 0x7F is JIS; valid
// Shift_JIS that is not valid EUC-JP is Shift_JIS; anything else (a text that
// fits several codes too) is EUC-JP.
FileCode detect_result(const CodeDetector& d);
// The same rules for a reader that must choose before the end: a character
// cut off at the end of the bytes fed so far counts as whole.
FileCode detect_guess(const CodeDetector& d);
// The same for bytes at hand; *bom (may be null) tells whether a UTF-8
// byte-order mark begins them.
FileCode detect_code(std::string_view bytes, bool* bom = nullptr);

// The first of a kind of trouble in a conversion, and how often it happened.
struct CodeTrouble {
    uint64_t count = 0;
    uint64_t line = 0;  // line of the first case, from 1
    std::string what;   // the first case: the character in UTF-8, or "byte 0xNN"
};

struct DecodeReport {
    bool bom = false;           // a UTF-8 byte-order mark was read (and dropped)
    CodeTrouble unholdable;     // characters with no JIS X 0208 form, each now 〓
    CodeTrouble invalid;        // bytes that are no text in the code
    bool invalid_kept = false;  // the invalid bytes stand in the text as read (EUC-JP, JIS)
    // JIS: escapes of sets the text does not hold, and bytes a save would
    // not write back; each stands in the text as read ("ESC $ ( D", "byte 0x7F").
    CodeTrouble foreign;
    // True when the text differs from the file's meaning (a 〓 the file did
    // not hold, a run of a set the text does not hold): saving it would
    // alter the file.
    bool substituted() const {
        return unholdable.count != 0 || (invalid.count != 0 && !invalid_kept) || foreign.count != 0;
    }
};

// The characters of a text that have no JIS X 0208 form, each held in the
// text as a pair of EUC-JP's user-defined rows 0xF5..0xFE (940 pairs), so
// every command handles it as the two-byte character it is there.  Each
// entry keeps the character's code point and, for a character of a code's
// own extensions (a vendor character of a Shift_JIS file), the file's bytes,
// so a save in that code writes them back as they were.  A character a
// file combines (a base and a combining mark, an emoji sequence with ZWJ or
// a variation selector) takes one pair for each code point, in the file's
// order.  Entries are never taken back, so an undo or a yank finds them.
// True for a code point drawn over the character before it (a combining
// mark of the blocks the text's characters use): the second code point of a
// JIS X 0213 character that is two is such a mark or a second letter.
bool combining_mark(uint32_t cp);

class ExtraChars {
  public:
    static constexpr int kSlots = 940;  // rows 0xF5..0xFE of 94 cells
    static constexpr unsigned char kFirstRow = 0xF5;
    struct Entry {
        uint32_t cp = 0;                 // its code point, 0 when it has none
        uint32_t cp2 = 0;                // a second one that the character is (JIS X 0213), or 0
        FileCode from = FileCode::Utf8;  // the code whose bytes these are
        uint8_t len = 0;                 // bytes of the file, 0 for a code point alone
        unsigned char bytes[4] = {};
        bool used = false;  // the pair holds this entry
    };
    // The pair (two bytes at pair) of a code point, given one when it is
    // new (the pair of a file's character that is this code point, where the
    // text holds one); false when all the pairs are taken.
    bool pair_of_cp(uint32_t cp, unsigned char* pair);
    // The same for a character of code's own that the file held as bytes.
    // A JIS X 0213 character of a 7-bit JIS file has the bytes of its
    // escape's final byte and its cell, and may be two code points.
    bool pair_of_bytes(FileCode code, const unsigned char* bytes, size_t n, uint32_t cp,
                       unsigned char* pair, uint32_t cp2 = 0);
    // The text was read from 7-bit JIS with planes of JIS X 0213
    // (ISO-2022-JP-2004 or -3): a save as JIS writes any character they hold.
    void note_x0213() { x0213_ = true; }
    bool read_x0213() const { return x0213_; }
    // The final byte of the first one-byte escape of a 7-bit JIS file read
    // ('B' or 'J'), 0 for none: a text read with the planes of JIS X 0213
    // ends its runs so.
    void note_jis_ascii(unsigned char final) {
        if (jis_ascii_ == 0) jis_ascii_ = final;
    }
    unsigned char jis_ascii() const { return jis_ascii_; }
    // Keeps the pair of the user-defined rows that a text read as it stands
    // holds already as that text's own character (an EUC-JP file's), so no
    // other character takes it.
    void keep_own(unsigned char hi, unsigned char lo);
    // The entry of a pair, null when the pair holds none.
    const Entry* entry(unsigned char hi, unsigned char lo) const;
    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    // True when an entry holds bytes of a file in code (its variant's extensions).
    bool holds_from(FileCode code) const { return from_[size_t(code)] != 0; }
    void clear();
    // Forgets the entries from the n-th on (a file read again from its start).
    void truncate(size_t n);

  private:
    static uint64_t key_of(const Entry& e);
    bool add(uint64_t key, const Entry& e, unsigned char* pair);
    void note_cp(size_t slot);
    std::vector<Entry> entries_;                    // by pair, from 0xF5A1
    std::vector<uint16_t> order_;                   // the pairs taken, in the order they were
    std::unordered_map<uint64_t, uint16_t> index_;  // key to entry
    // A code point to the first entry of a file's bytes that is that
    // character alone: the same character typed or pasted by its code
    // point takes that entry's pair, not one of its own.
    std::unordered_map<uint32_t, uint16_t> by_cp_;
    uint32_t from_[kFileCodes] = {};                // entries of file bytes, by FileCode
    bool x0213_ = false;                            // see note_x0213
    unsigned char jis_ascii_ = 0;                   // see note_jis_ascii
};

// The status line's name of a code for a text whose extra characters are
// extras (may be null): CP932 for Shift_JIS holding Windows characters,
// EUC-MS for EUC-JP holding eucJP-ms's (row 13, JIS X 0212, the IBM
// extensions, the user-defined rows); else filecode_label.
const char* filecode_variant_label(FileCode code, const ExtraChars* extras);

// True when hi begins a pair of the user-defined rows that ExtraChars uses.
inline bool extra_row(unsigned char hi) { return hi >= ExtraChars::kFirstRow && hi <= 0xFE; }

// A conversion of a file's bytes into EUC-JP.  Blocks may split a character
// or an escape anywhere.
struct Decoder {
    FileCode code = FileCode::Euc;
    DecodeReport report;
    // Where characters with no JIS X 0208 form are held, when set after
    // decoder_start; without it (or once it is full) each becomes 〓.
    ExtraChars* extras = nullptr;
    uint64_t lines = 0;        // line ends before the current block, while counted
    bool started = false;      // the first bytes were seen (for the byte-order mark)
    uint8_t jis_set = 0;       // JIS: the set designated (kJisAscii, ...)
    bool esc_pending = false;  // JIS: the last byte put out is an ESC of the text
    uint8_t carry_len = 0;     // bytes of an unfinished character kept for the next block
    unsigned char carry[4] = {};
};

void decoder_start(Decoder& d, FileCode code);
// Appends the EUC-JP of block to out.
void decode_block(Decoder& d, std::string_view block, std::string& out);
// Ends the input: an unfinished character at the end counts as invalid.
void decode_finish(Decoder& d, std::string& out);
// The same into memory of the caller's: out has decode_room(d, block.size())
// bytes (decode_room(d, 0) to finish); they return the bytes written.  A
// decoder keeps at most kDecodeCarryMax bytes of an unfinished character
// between blocks, so decode_room(fresh, n + kDecodeCarryMax) of a decoder
// that holds none covers any later block of n bytes.
constexpr size_t kDecodeCarryMax = 4;
size_t decode_room(const Decoder& d, size_t n);
size_t decode_block_to(Decoder& d, std::string_view block, char* out);
size_t decode_finish_to(Decoder& d, char* out);

struct EncodeReport {
    // EUC-JP bytes with no form in the code, each written as 〓 (for JIS
    // also an escape sequence of the text, which would read back as a
    // designation, written as it stands): the file would not read back as
    // the text.
    CodeTrouble unencodable;
};

// A conversion of EUC-JP text into a file's bytes.
struct Encoder {
    FileCode code = FileCode::Euc;
    bool bom = false;  // write a UTF-8 byte-order mark first
    EncodeReport report;
    // The text's extra characters, when set after encoder_start: each is
    // written as the file's bytes in the code they came from, in UTF-8 as
    // its code point, and is otherwise unencodable (named by its code point).
    const ExtraChars* extras = nullptr;
    uint64_t lines = 0;
    bool started = false;
    uint8_t jis_set = 0;  // JIS: the set of the run being written (kJisAscii, ...)
    uint8_t carry_len = 0;
    unsigned char carry[4] = {};
};

void encoder_start(Encoder& e, FileCode code, bool bom = false);
void encode_block(Encoder& e, std::string_view euc, std::string& out);
// Ends the text: closes a JIS two-byte run; an unfinished pair counts as
// unencodable.
void encode_finish(Encoder& e, std::string& out);
// The same into memory of the caller's: out has encode_room(e, euc.size())
// bytes (encode_room(e, 0) to finish); they return the bytes written.
size_t encode_room(const Encoder& e, size_t n);
size_t encode_block_to(Encoder& e, std::string_view euc, char* out);
size_t encode_finish_to(Encoder& e, char* out);

// Whole strings, for the clipboard and messages: false, with the first
// character that does not fit in *bad (UTF-8, or "byte 0xNN" for bytes that
// are no text), when anything would be lost; *out then holds 〓 in its place.
// With extras, characters with no JIS X 0208 form are held there (and
// written from there) as a text's are.
bool utf8_to_euc(std::string_view utf8, std::string* out, std::string* bad = nullptr,
                 ExtraChars* extras = nullptr);
bool euc_to_utf8(std::string_view euc, std::string* out, std::string* bad = nullptr,
                 const ExtraChars* extras = nullptr);

// "U+XXXX" of the first UTF-8 character of s, for messages on a screen
// that draws EUC-JP only; s itself when it is none ("byte 0xNN", "ESC ( I").
std::string code_point_name(std::string_view s);

// The EUC-JP of the substitute 〓 (JIS 0x222E).
constexpr char kGetaEuc[] = "\xA2\xAE";
