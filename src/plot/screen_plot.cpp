// screen_plot (to be built).
#include "plot/screen_plot.h"
