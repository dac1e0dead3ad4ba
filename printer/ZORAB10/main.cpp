#include "platform/host_main.h"
#include "zorab10.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab10::run); }
