#include "platform/host_main.h"
#include "zorab21.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab21::run); }
