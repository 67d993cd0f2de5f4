#pragma once
#include <vector>
#include "app/base/b.h"
