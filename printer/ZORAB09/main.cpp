#include "platform/host_main.h"
#include "zorab09.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab09::run); }
