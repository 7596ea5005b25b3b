#include "deskpane/app/program.h"

int main(int argc, char** argv) { return deskpane::run_deskpane(argc, argv); }
