#include "platform/host_main.h"
#include "zorab27.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab27::run); }
