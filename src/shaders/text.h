#pragma once
// Small text helpers of the shader library.

#include <string_view>

namespace shaders {

// `text` without the Unicode White_Space characters (UAX #44 PropList: the 25 code points) at either
// end, read as UTF-8; bytes that are not White_Space (invalid sequences included) stop the trimming.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);

}  // namespace shaders
