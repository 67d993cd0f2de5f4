#include "app/base/a.h"
#include "app/view/v.h"
