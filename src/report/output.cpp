// output (to be built).
#include "report/output.h"
