#include "platform/host_main.h"
#include "zorab21a.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab21a::run); }
