// source_store (to be built).
#include "driver/source_store.h"
