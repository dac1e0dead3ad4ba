#include "platform/host_main.h"
#include "zorab28.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab28::run); }
