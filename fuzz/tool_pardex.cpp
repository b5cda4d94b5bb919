// pardex as a function for the fuzz target: its program text with main renamed.
#define DEX_MAIN_RULE 0
#define main pardex_main
#include "../tools/dexgen.cpp"
