// estimation (to be built).
#include "solver/estimation.h"
