/*
 * Hands RunSim the arguments and standard streams; its result is the exit status.
 */
#include <cstdio>

#include "tools/sim/sim.h"

int main(int argc, char** argv) { return RunSim(argc, argv, stdout, stderr); }
