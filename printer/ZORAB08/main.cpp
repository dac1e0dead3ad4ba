#include "platform/host_main.h"
#include "zorab08.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab08::run); }
