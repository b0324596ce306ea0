// The entry point of quadralume-render, kept in the library so that tests and probes can call it.
#pragma once

// Parses the arguments, renders, and returns the process's exit status; installs handlers for
// SIGINT and SIGTERM that ask the run to stop.
int RenderMain(int argc, char** argv);
