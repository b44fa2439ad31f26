// The Host's entry point.
#include "app/startup.h"

int main() { brantelo::run_host(); }
