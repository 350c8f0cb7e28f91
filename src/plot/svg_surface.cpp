// svg_surface (to be built).
#include "plot/svg_surface.h"
