#include "platform/host_main.h"
#include "zorab17.h"

// The display evaluation is judged by eye: it opens a window where the host has a display.
int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab17::run, pc::FrontendKind::window); }
