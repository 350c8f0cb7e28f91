// doppler_resolution (to be built).
#include "input/doppler_resolution.h"
