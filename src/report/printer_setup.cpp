// printer_setup (to be built).
#include "report/printer_setup.h"
