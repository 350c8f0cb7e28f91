// input_file (to be built).
#include "input/input_file.h"
