// lemdex as a function for the fuzz target: its program text with main renamed.
#define DEX_MAIN_RULE 1
#define main lemdex_main
#include "../tools/dexgen.cpp"
