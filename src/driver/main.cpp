/*
 * Hands the command line to runProgram and returns its exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return aq::runProgram(argc, argv); }
