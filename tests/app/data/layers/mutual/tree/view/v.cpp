#include "app/view/v.h"
#include "app/base/a.h"
