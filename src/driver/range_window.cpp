// range_window (to be built).
#include "driver/range_window.h"
