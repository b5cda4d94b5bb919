/*
 * Recognises printer fonts by prefix; their records carry no definition procedure.
 */
#include "lwfont.h"

namespace {
const char* const lwfonts[] = {"Times", "Helvetica", "Courier", "Symbol", nullptr};
}

Font* openlwfont(const char* name) {
    if (!fontmatch(name, lwfonts)) return nullptr;
    return newfont(name);
}
