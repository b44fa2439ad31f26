// The Host's entry point.
#include "startup.h"

int main() { brantelo::run_host(); }
