// The application module's entry: the `vellumark` program loads this module
// and calls it when a launch is more than a hand-over to a running copy.
#include "app/shell/Application.h"

extern "C" __attribute__((visibility("default"))) int vellumark_app_main(int argc, char **argv)
{
    return runVellumark(argc, argv);
}
