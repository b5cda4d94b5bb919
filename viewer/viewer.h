// The dictionary viewer peldo: the glosa text held whole in memory
// (dictionary.h), its sorted word index kept between runs in "glosa.lex"
// (wordindex.h), the search key and the listing (search.h), the kanji fonts
// (glyphs.h), the search dialogue (page.h) drawn through one ViewScreen
// (viewscreen.h) of the window front end (window.h).
//
// Each module owns its state in records by concern, defined in the one .cpp
// that writes them and seen elsewhere through const references;
// peldo_reset puts them all back as at program start.
#pragma once
#include "dictionary.h"
#include "glyphs.h"
#include "kanjicard.h"
#include "page.h"
#include "search.h"
#include "settings.h"
#include "sizes.h"
#include "viewscreen.h"
#include "window.h"
#include "wordindex.h"
