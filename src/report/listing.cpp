// listing (to be built).
#include "report/listing.h"
