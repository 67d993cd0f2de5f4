#pragma once
// Grid layout lives in grid/; this name stays for the files that still include it from here.
#include "box-layout/grid/grid.h"
