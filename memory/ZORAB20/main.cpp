#include "platform/host_main.h"
#include "zorab20.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab20::run); }
