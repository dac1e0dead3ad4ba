#include "platform/host_main.h"
#include "zorab29a.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab29a::run); }
