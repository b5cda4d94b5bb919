// The clipboard's text in the editor's EUC-JP.  Kept apart from the
// editor's state headers: the codes of the file codes module are its own.
#pragma once
#include <string>
#include <string_view>

// The clipboard's text as EUC-JP; false with a message when it cannot be
// read or holds a character with no JIS X 0208 form (named in the message).
bool clip_read_euc(std::string* euc, std::string* message);
// Puts EUC-JP text on the clipboard as UTF-8; false with a message when it
// cannot.  *substituted tells that a broken byte pair went out as the
// substitute character.
bool clip_write_euc(std::string_view euc, bool* substituted, std::string* message);
