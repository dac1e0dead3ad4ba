#include "platform/host_main.h"
#include "zorab24.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab24::run); }
