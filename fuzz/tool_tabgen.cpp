// tabgen as a function for the fuzz target: its program text with main
// renamed, and a reset of the counters a second run would otherwise inherit.
#define main tabgen_main
#include "../tools/tabgen.cpp"
#undef main

void tabgen_reset() {
    count = 0;
    record_offset = 0;
    table = OutFile{};
    debug = OutFile{};
}
