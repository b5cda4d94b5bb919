// The file-code conversions on arbitrary bytes.  Detection gives the same
// code fed whole or in blocks; every decoder and encoder gives the same
// bytes and the same report whole as in blocks of any size (empty ones too);
// a UTF-8 or Shift_JIS file read without a substitute and without a byte
// that is no text is written back byte for byte, a JIS file read without
// trouble to bytes that read as the same text; EUC-JP is read as it stands;
// and what an encoder wrote without reporting what it could not write
// faithfully reads back to the same EUC-JP.  With a table of extra
// characters, a file read without trouble comes back byte for byte.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filecode.h"
#include "fuzz_common.h"

namespace {

constexpr FileCode kCodes[] = {FileCode::Euc, FileCode::Jis, FileCode::Utf8, FileCode::Sjis};
constexpr uint32_t kMaxBlock = 19;  // past the longest carry and the ASCII word of eight

// A split of a text into blocks, drawn from a seed: block sizes from 0 to
// kMaxBlock, or every block one byte when the seed says so.
struct Split {
    uint64_t state;
    bool single;
    explicit Split(uint64_t seed) : state(seed | 1), single(seed % 5 == 0) {}
    size_t next() {
        if (single) return 1;
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % (kMaxBlock + 1);
    }
};

uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool same(const CodeTrouble& a, const CodeTrouble& b) {
    return a.count == b.count && a.line == b.line && a.what == b.what;
}

bool same(const DecodeReport& a, const DecodeReport& b) {
    return a.bom == b.bom && a.invalid_kept == b.invalid_kept && same(a.unholdable, b.unholdable) &&
           same(a.invalid, b.invalid) && same(a.foreign, b.foreign);
}

// Calls feed(block) for the blocks of bytes as split draws them.
template <class Feed>
void in_blocks(std::string_view bytes, Split& split, Feed feed) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = std::min(split.next(), bytes.size() - at);
        feed(bytes.substr(at, n));
        at += n;
    }
    if (split.next() % 2 == 0) feed({});
}

struct Decoded {
    std::string euc;
    DecodeReport report;
};

Decoded decode(FileCode code, std::string_view bytes, Split* split) {
    Decoded r;
    Decoder d;
    decoder_start(d, code);
    if (split == nullptr)
        decode_block(d, bytes, r.euc);
    else
        in_blocks(bytes, *split, [&](std::string_view b) { decode_block(d, b, r.euc); });
    decode_finish(d, r.euc);
    r.report = d.report;
    return r;
}

struct Encoded {
    std::string bytes;
    EncodeReport report;
};

Encoded encode(FileCode code, bool bom, std::string_view euc, Split* split) {
    Encoded r;
    Encoder e;
    encoder_start(e, code, bom);
    if (split == nullptr)
        encode_block(e, euc, r.bytes);
    else
        in_blocks(euc, *split, [&](std::string_view b) { encode_block(e, b, r.bytes); });
    encode_finish(e, r.bytes);
    r.report = e.report;
    return r;
}

void check_detection(std::string_view bytes, Split& split) {
    bool bom = false;
    FileCode whole = detect_code(bytes, &bom);
    bool bom_again = false;
    FUZZ_CHECK(detect_code(bytes, &bom_again) == whole && bom_again == bom);
    CodeDetector d;
    in_blocks(bytes, split, [&](std::string_view b) { detect_feed(d, b); });
    FUZZ_CHECK(detect_result(d) == whole);
    FUZZ_CHECK(d.bom == bom);
    FUZZ_CHECK(d.fed == bytes.size());
}

// Writes euc in every code, whole and in blocks, and reads back what was
// written without trouble.
void check_encoders(std::string_view euc, Split& split) {
    for (FileCode code : kCodes) {
        for (bool bom : {false, true}) {
            if (bom && code != FileCode::Utf8) continue;
            Encoded whole = encode(code, bom, euc, nullptr);
            Encoded parts = encode(code, bom, euc, &split);
            FUZZ_CHECK(parts.bytes == whole.bytes);
            FUZZ_CHECK(same(parts.report.unencodable, whole.report.unencodable));
            if (code == FileCode::Euc) FUZZ_CHECK(whole.bytes == euc);
            if (whole.report.unencodable.count != 0) continue;
            Decoded back = decode(code, whole.bytes, nullptr);
            FUZZ_CHECK(back.euc == euc);
            FUZZ_CHECK(back.report.bom == bom);
            FUZZ_CHECK(!back.report.substituted());
        }
    }
}

// The extra characters: decoded with a table, whole and in blocks alike;
// a UTF-8 or Shift_JIS file read without trouble comes back byte for byte
// from the table, and every text so held is written in UTF-8 without
// trouble while the table has room.
void check_extras(std::string_view bytes, Split& split) {
    for (FileCode code : kCodes) {
        ExtraChars whole_x, parts_x;
        Decoded whole, parts;
        {
            Decoder d;
            decoder_start(d, code);
            d.extras = &whole_x;
            decode_block(d, bytes, whole.euc);
            decode_finish(d, whole.euc);
            whole.report = d.report;
        }
        {
            Decoder d;
            decoder_start(d, code);
            d.extras = &parts_x;
            in_blocks(bytes, split, [&](std::string_view b) { decode_block(d, b, parts.euc); });
            decode_finish(d, parts.euc);
            parts.report = d.report;
        }
        FUZZ_CHECK(parts.euc == whole.euc);
        FUZZ_CHECK(same(parts.report, whole.report));
        FUZZ_CHECK(parts_x.size() == whole_x.size());
        FUZZ_CHECK(whole_x.size() <= size_t(ExtraChars::kSlots));
        const DecodeReport& r = whole.report;
        if (whole_x.size() < size_t(ExtraChars::kSlots)) FUZZ_CHECK(r.unholdable.count == 0);
        Encoder e;
        encoder_start(e, code, r.bom);
        e.extras = &whole_x;
        std::string back;
        encode_block(e, whole.euc, back);
        encode_finish(e, back);
        if ((code == FileCode::Utf8 || code == FileCode::Sjis || code == FileCode::Euc) &&
            !r.substituted() && r.invalid.count == 0) {
            FUZZ_CHECK(e.report.unencodable.count == 0);
            FUZZ_CHECK(back == bytes);
        }
        if (code == FileCode::Jis && !r.substituted()) {
            // With the planes of JIS X 0213 too: the bytes written read back,
            // into a fresh table, as the same text.
            FUZZ_CHECK(e.report.unencodable.count == 0);
            ExtraChars again_x;
            Decoder d;
            decoder_start(d, code);
            d.extras = &again_x;
            std::string again;
            decode_block(d, back, again);
            decode_finish(d, again);
            FUZZ_CHECK(again == whole.euc);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Split split(hash(bytes));
    check_detection(bytes, split);
    for (FileCode code : kCodes) {
        Decoded whole = decode(code, bytes, nullptr);
        Decoded parts = decode(code, bytes, &split);
        FUZZ_CHECK(parts.euc == whole.euc);
        FUZZ_CHECK(same(parts.report, whole.report));
        const DecodeReport& r = whole.report;
        if (code == FileCode::Euc) FUZZ_CHECK(whole.euc == bytes);
        if ((code == FileCode::Utf8 || code == FileCode::Sjis) && !r.substituted() &&
            r.invalid.count == 0) {
            Encoded back = encode(code, r.bom, whole.euc, nullptr);
            FUZZ_CHECK(back.report.unencodable.count == 0);
            FUZZ_CHECK(back.bytes == bytes);
        }
        if (code == FileCode::Jis) {
            // A JIS file read without trouble is written back to bytes that
            // read as the same text.
            if (!r.substituted()) {
                Encoded back = encode(code, false, whole.euc, nullptr);
                FUZZ_CHECK(back.report.unencodable.count == 0);
                FUZZ_CHECK(decode(code, back.bytes, nullptr).euc == whole.euc);
            }
            check_encoders(whole.euc, split);
        }
    }
    // The input itself as the editor's text.
    check_encoders(bytes, split);
    check_extras(bytes, split);
    return 0;
}
