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
    bool fits = true;  // the strings fit the code (false: they fit none of the four)
    long line = 0;     // when they fit none: the line where the last code was ruled out
};

// Detects the code of the bytes inside the string literals of a PostScript
// document (comments and hexadecimal strings left out).
DocCode detectdoc(std::string_view doc);

// The document in EUC-JP: EUC-JP and JIS as they are; UTF-8 and Shift_JIS
// converted, half-width katakana to the two bytes EUC-JP gives them.  Line
// ends stay where they were, so line numbers still hold.  A warning for
// characters printed as the substitute (no JIS X 0208 form, or bytes that
// are no text in the code) is appended to *warnings, naming the first.
std::string doctoeuc(std::string_view doc, FileCode code, std::string* warnings);

// The same for a plain text: 7-bit JIS is decoded too.
std::string texttoeuc(std::string_view text, FileCode code, std::string* warnings);
