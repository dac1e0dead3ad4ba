#include "platform/host_main.h"
#include "zorab07.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab07::run); }
