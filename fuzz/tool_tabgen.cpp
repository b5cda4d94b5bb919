// tabgen as a function for the fuzz target: its program text with main
// renamed.  tabgen_reset, called before each run, comes with it.
#define main tabgen_main
#include "../tools/tabgen.cpp"
#undef main
