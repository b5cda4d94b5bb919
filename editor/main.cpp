// The editor kobri.
#include "startup.h"

int main(int argc, char** argv) { return kobri_main(argc, argv); }
