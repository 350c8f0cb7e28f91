// geometry (to be built).
#include "solver/geometry.h"
