#include "platform/host_main.h"
#include "zorabxt.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorabxt::run); }
