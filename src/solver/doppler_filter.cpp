// doppler_filter (to be built).
#include "solver/doppler_filter.h"
