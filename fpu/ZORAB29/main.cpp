#include "platform/host_main.h"
#include "zorab29.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab29::run); }
