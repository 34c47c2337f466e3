// zelkc: runs a zelk build script. Everything happens in driver_main.
#include "driver/driver.h"

int main(int argc, char** argv) { return zelkc::process_status(zelkc::driver_main(argc, argv)); }
