// Pelmoth: a UCI and console chess engine.
#include "interface/front_end.h"

int main(int argc, char** argv) { return pelmoth::run_pelmoth(argc, argv); }
