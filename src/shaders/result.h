#pragma once
// The shader library's results: the one `base::Result` with an error text.

#include <string>

#include "base/result.h"

namespace shaders {

using Err = base::Err<std::string>;
using base::err;

template <typename T>
using Result = base::Result<T, std::string>;

}  // namespace shaders
