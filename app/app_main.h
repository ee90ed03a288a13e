#pragma once

namespace morvet {

// The entry of the App library, called by the morvet executable. Creates the
// application and its single window, runs until the window closes and returns
// the process exit code.
int appMain(int argc, char **argv);

} // namespace morvet
