#include "platform/host_main.h"
#include "zorab26.h"

int main(int argc, char** argv) { return pc::host_main(argc, argv, zorab26::run); }
