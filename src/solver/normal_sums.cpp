// normal_sums (to be built).
#include "solver/normal_sums.h"
