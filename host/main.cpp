// The morvet executable. It owns nothing of the application: it raises the
// open-file limit before anything else runs, then hands over to App, which
// creates the window and runs the event loop until the window closes.
#include "open_file_limit.h"

#include "app_main.h"

int main(int argc, char **argv) {
    morvet::host::raiseOpenFileLimit();
    return morvet::appMain(argc, argv);
}
