// source_choice (to be built).
#include "solver/source_choice.h"
