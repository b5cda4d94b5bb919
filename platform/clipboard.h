// The desktop clipboard, as UTF-8 text.  In the window it is the desktop's
// clipboard (through SDL); on the headless display (BGI_DISPLAY=headless) it
// is the file named by the environment variable BGI_CLIPBOARD, so key
// scripts and tests can fill and read it.
#pragma once
#include <string>
#include <string_view>

// The clipboard's text; empty when the clipboard is empty (or, headless,
// when BGI_CLIPBOARD is not set or its file does not exist).  When it cannot
// be read, empty with the reason in *reason (may be null); *reason is
// cleared otherwise.
std::string clipboard_get_utf8(std::string* reason = nullptr);

// Puts text on the clipboard; false with the reason in *reason (may be
// null) when it cannot, headless also when BGI_CLIPBOARD is not set.  The
// headless file is replaced atomically.
bool clipboard_set_utf8(std::string_view text, std::string* reason = nullptr);
