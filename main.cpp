// The program's entry point and its one application object.
#include "app/FractalApp.h"

int main() { return 0; }
