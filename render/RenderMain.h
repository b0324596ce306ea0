// The entry point of quadralume-render, kept in the library so that tests and probes can call it.
#pragma once

#include <string>

// Parses the arguments, renders, and returns the process's exit status; installs the handlers of
// the signals that stop a run in order.
int RenderMain(int argc, char** argv);

// What --version prints: the program, its package and version, the copyright and the licence.
std::string RenderVersionText();
