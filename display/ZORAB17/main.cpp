#include "platform/host_main.h"
#include "zorab17.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab17::run); }
