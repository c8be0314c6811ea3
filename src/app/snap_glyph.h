// The tool's entry: chooses the mode from the command line and runs it.
#pragma once

namespace app {

// Runs the tool with the process's arguments; returns the exit status.
int snapGlyphMain(int argc, char** argv);

}  // namespace app
