#pragma once
// The design core's results: the one `base::Result`, with a text or an edit's own error.

#include "base/result.h"

namespace design_core {

using base::Err;
using base::err;
using base::Result;
using base::Unit;

}  // namespace design_core
