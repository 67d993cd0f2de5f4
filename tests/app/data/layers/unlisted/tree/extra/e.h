#pragma once
#include "app/base/a.h"
