/*
 * Hands the arguments to folio::Main and returns its result as the process exit code.
 */
#include "run/driver.h"

int main(int argc, char** argv) { return folio::Main(argc, argv); }
