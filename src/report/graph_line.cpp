// graph_line (to be built).
#include "report/graph_line.h"
