#include "fonts.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dotfont.h"
#include "lwfont.h"
#include "sub.h"

namespace {

using OpenFn = Font* (*)(const char* name);
const OpenFn fontopenprocs[] = {openlwfont, opendotfont};

constexpr int codespace = 1 << 16;

// The declared fonts and the codes defined so far: the page's in the
// default form, the job's in the cached one, where a glyph once defined
// stays for the rest of the job; registered tells whether each 16-bit code
// is among registcodes[0 .. ncodes).  Written by conform, regist and the
// forget operations; fonts_init resets it.
struct Registry {
    Font* fonts[maxfonts];
    int nfonts = 0;
    uint16_t registcodes[codespace];
    int ncodes = 0;
    bool beforemark = false;  // the fonts were declared before the first page
    unsigned char registered[codespace];
};
Registry reg;

int codelimit() { return fonts_cached() ? codespace : maxcodes; }

// The definition block of a code, the whole text definecode writes for it,
// depends only on the code and the declared fonts, and every page defines
// the same codes again: each block is made once and kept, in chunks, until
// the fonts change.  Codes beyond the budget are written afresh each time.
constexpr size_t chunksize = 1u << 20;  // holds the largest block: 20 fonts of 256 dots
constexpr int maxchunks = 64;           // the budget: 64 MB of kept blocks
static_assert(chunksize > 17 + maxfonts * (namsize + 3 + 2 * 256 * 32 + 32));
struct Block {
    const char* text;  // none until made
    uint32_t len;
};
// Written by makeblock and forgetblocks.
struct BlockCache {
    Block* blocks = nullptr;         // codespace entries, made on first need
    uint16_t* blockcodes = nullptr;  // the codes whose blocks are made
    int nblockcodes = 0;
    char* chunks[maxchunks];
    int nchunks = 0;
    size_t chunkused = chunksize;  // bytes used in chunks[nchunks - 1]
};
BlockCache bc;

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool islineend(char c) { return c == '\0' || c == '\n' || c == '\r'; }

bool known(unsigned code) { return reg.registered[code & (codespace - 1)] != 0; }

// Keeps the codes registcodes[from .. ncodes), moved to the front.
void keepcodes(int from) {
    for (int i = 0; i < from; ++i) reg.registered[reg.registcodes[i]] = 0;
    int kept = reg.ncodes - from;
    std::memmove(reg.registcodes, reg.registcodes + from, kept * sizeof reg.registcodes[0]);
    reg.ncodes = kept;
}

// The definitions go to $kdata in the default form; in the cached one to
// each font's glyph dictionary in global memory, which the page's restore
// leaves alone.
void writedefs(unsigned code) {
    if (fonts_cached())
        outtext("currentglobal true setglobal\n");
    else
        outbytes("$kdata begin\n", 13);
    for (int i = 0; i < reg.nfonts; ++i)
        if (reg.fonts[i]->_definefont) reg.fonts[i]->_definefont(reg.fonts[i], code);
    if (fonts_cached())
        outtext("setglobal\n");
    else
        outbytes("end\n", 4);
}

void forgetblocks() {
    for (int i = 0; i < bc.nblockcodes; ++i) bc.blocks[bc.blockcodes[i]] = {nullptr, 0};
    bc.nblockcodes = 0;
    for (int i = 0; i < bc.nchunks; ++i) std::free(bc.chunks[i]);
    bc.nchunks = 0;
    bc.chunkused = chunksize;
}

// A place for len bytes of a kept block, or none when the budget is spent.
char* blockroom(size_t len) {
    if (len > chunksize - bc.chunkused) {
        if (bc.nchunks == maxchunks || len > chunksize) return nullptr;
        bc.chunks[bc.nchunks++] = static_cast<char*>(Malloc(chunksize));
        bc.chunkused = 0;
    }
    char* p = bc.chunks[bc.nchunks - 1] + bc.chunkused;
    bc.chunkused += len;
    return p;
}

// Makes the block of a code and writes it.
__attribute__((noinline)) void makeblock(unsigned code) {
    if (!bc.blocks) {
        bc.blocks = static_cast<Block*>(Malloc(codespace * sizeof(Block)));
        bc.blockcodes = static_cast<uint16_t*>(Malloc(codespace * sizeof(uint16_t)));
        for (int i = 0; i < codespace; ++i) bc.blocks[i] = {nullptr, 0};
    }
    Block& b = bc.blocks[code];
    if (!b.text) {
        outcapture();
        writedefs(code);
        size_t len;
        const char* text = outcaptured(&len);
        char* kept = blockroom(len);
        if (!kept) {
            outbytes(text, len);
            return;
        }
        std::memcpy(kept, text, len);
        b = {kept, static_cast<uint32_t>(len)};
        bc.blockcodes[bc.nblockcodes++] = static_cast<uint16_t>(code);
    }
    outbytes(b.text, b.len);
}

inline void definecode(unsigned code) {
    if (outsink()) return;
    if (fonts_cached() && reg.beforemark && outmarked()) {
        // Before the first page, where every page finds it, whichever pages
        // are printed and in whatever order.
        outinsert(true);
        if (bc.blocks && bc.blocks[code].text)
            outbytes(bc.blocks[code].text, bc.blocks[code].len);
        else
            makeblock(code);
        outinsert(false);
        return;
    }
    if (bc.blocks && bc.blocks[code].text)
        outbytes(bc.blocks[code].text, bc.blocks[code].len);
    else
        makeblock(code);
}

// Makes room for one more code: a full page forgets the codes it has
// defined, so that they are defined again at their next use.
void makeroom() {
    if (reg.ncodes >= codelimit()) keepcodes(reg.ncodes);
}

}  // namespace

void fonts_init() {
    for (int i = 0; i < maxfonts; ++i) reg.fonts[i] = nullptr;
    reg.nfonts = 0;
    reg.ncodes = 0;
    std::memset(reg.registered, 0, sizeof reg.registered);
    reg.beforemark = false;
    forgetblocks();
}

int conform(const char* line) {
    const char* p = line;
    if (p[0] == '%' && p[1] == '%') p += 2;
    while (isblank(*p)) ++p;
    static const char docfonts[] = "DocumentFonts:";
    static const char page[] = "Page:";
    if (std::strncmp(p, docfonts, sizeof docfonts - 1) == 0) {
        p += sizeof docfonts - 1;
        forgetfont();
        reg.nfonts = 0;
        reg.beforemark = !outmarked();
        while (reg.nfonts < maxfonts) {
            while (isblank(*p)) ++p;
            if (islineend(*p)) break;
            const char* start = p;
            while (!islineend(*p) && !isblank(*p)) ++p;
            size_t len = static_cast<size_t>(p - start);
            char* name = static_cast<char*>(Malloc(len + 1));
            std::memcpy(name, start, len);
            name[len] = '\0';
            if (std::strncmp(name, "(atend)", 7) == 0) {
                std::free(name);
                std::fputs("Used fonts must be declared first!\n", stderr);
                return 0;
            }
            Font* f = openfont(name);
            if (!f) {
                std::fprintf(stderr, "font %s not found\n", name);
                explainmissing(name);
                std::free(name);
                return 0;
            }
            std::free(name);
            reg.fonts[reg.nfonts++] = f;
        }
        forgetdef();
    } else if (std::strncmp(p, page, sizeof page - 1) == 0) {
        forgetdef();
    }
    return 1;
}

void forgetfont() {
    forgetblocks();
    for (int i = 0; i < reg.nfonts; ++i) {
        Font* f = reg.fonts[i];
        if (f->_closefont) {
            f->_closefont(f);
        } else {
            std::free(f->name);
            std::free(f);
        }
        reg.fonts[i] = nullptr;
    }
    reg.nfonts = 0;
}

void forgetdef() {
    if (fonts_cached()) return;  // a new page keeps the job's glyphs
    keepcodes(reg.ncodes);
}

void registpairs(const unsigned char* p, size_t n) {
    if (n > static_cast<size_t>(codelimit() - reg.ncodes)) {
        for (size_t i = 0; i < n; ++i, p += 2) {
            unsigned code = static_cast<unsigned>(p[0]) << 8 | p[1];
            if (!known(code)) regist(code);
        }
        return;
    }
    // The page has room for all of them, so each regist would only append a
    // new code and define it: the new codes are collected first, in order,
    // without a branch on whether each is new, and defined after.
    const int from = reg.ncodes;
    uint16_t* newcodes = reg.registcodes + from;
    size_t m = 0;
    for (size_t i = 0; i < n; ++i, p += 2) {
        unsigned code = static_cast<unsigned>(p[0]) << 8 | p[1];
        newcodes[m] = static_cast<uint16_t>(code);
        m += reg.registered[code] ^ 1;
        reg.registered[code] = 1;
    }
    reg.ncodes += static_cast<int>(m);
    for (int i = from; i < reg.ncodes; ++i) definecode(reg.registcodes[i]);
}

void regist(unsigned code) {
    assert(code < codespace);
    if (known(code)) return;
    makeroom();
    definecode(code);
    reg.registcodes[reg.ncodes++] = static_cast<uint16_t>(code);
    reg.registered[code] = 1;
}

Font* openfont(const char* name) {
    for (OpenFn open : fontopenprocs)
        if (Font* f = open(name)) return f;
    return nullptr;
}
