/*
 * Program entry: passes the arguments to tavrel_main and returns its status.
 */
#include "frame.h"

int main(int argc, char** argv) { return tavrel::tavrel_main(argc, argv); }
