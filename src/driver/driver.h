#pragma once
// The program: batch-mode detection, the name-file prompt, and one simulation per name file
// with every package stage called in the fixed order.

namespace aq {

// Runs the program; returns the exit status (0 normal termination, 1 after a stop).
int runProgram(int argc, char** argv);

}  // namespace aq
