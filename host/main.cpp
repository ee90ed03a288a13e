// The morvet executable. It owns nothing of the application: it fixes the
// heap's threshold for blocks of their own pages and raises the open-file
// limit before anything else runs, then hands over to App, which
// creates the window and runs the event loop until the window closes.
#include "heap_tuning.h"
#include "open_file_limit.h"

#include "app_main.h"

int main(int argc, char **argv) {
    morvet::host::tuneHeap();
    morvet::host::raiseOpenFileLimit();
    return morvet::appMain(argc, argv);
}
