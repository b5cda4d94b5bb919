/*
 * Hands the command line to doraku_main and returns its status.
 */
#include "doraku.h"

int main(int argc, char** argv) { return doraku_main(argc, argv); }
