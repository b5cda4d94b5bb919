// The code of a document's Japanese text: found from the bytes of its
// string literals as the editor finds a file's, or named by the user, and
// the conversion of the document into the EUC-JP (with 7-bit JIS runs) that
// the scanner reads.
#pragma once
#include <string>
#include <string_view>

#include "filecode.h"

// What detection found in a document's strings.
struct DocCode {
    FileCode code = FileCode::Euc;
    bool fits = true;   // the strings fit the code (false: they fit none of the four)
    long line = 0;      // when they fit none: the line where the last code was ruled out
    bool whole = true;  // every string was read; else the code is that of the first ones
};

// Bytes of Japanese strings read to tell a document's code: far more than a
// real document needs before its code is plain, and few enough that finding
// it costs little beside filtering a large document.  The rest is held to
// the code by the reading itself.
constexpr size_t detectbytes = size_t{1} << 20;

// Detects the code of the bytes inside the string literals of a PostScript
// document (comments and hexadecimal strings left out), from the strings
// that hold other bytes than ASCII, up to detectbytes of them.
DocCode detectdoc(std::string_view doc);

// The document in EUC-JP: EUC-JP and JIS as they are; UTF-8 and Shift_JIS
// converted, half-width katakana to the two bytes EUC-JP gives them.  Line
// ends stay where they were, so line numbers still hold.  A warning for
// characters printed as the substitute (no JIS X 0208 form, or bytes that
// are no text in the code) is appended to *warnings, naming the first.
// *badline (may be null) gets the line of the first bytes that are no text
// in the code, 0 when there are none.
std::string doctoeuc(std::string_view doc, FileCode code, std::string* warnings,
                     long* badline = nullptr);

// The characters of the document with no JIS X 0208 form, each held by the
// conversions above as a pair of EUC-JP's user-defined rows (the first 940
// of them; the rest print as the substitute), so a dot font prints each
// from its Unifont glyph.
const ExtraChars& doc_extras();
// Forgets them (test support).
void doc_extras_reset();

// The same for a plain text: 7-bit JIS is decoded too.
std::string texttoeuc(std::string_view text, FileCode code, std::string* warnings);
