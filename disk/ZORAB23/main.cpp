#include "platform/host_main.h"
#include "zorab23.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab23::run); }
