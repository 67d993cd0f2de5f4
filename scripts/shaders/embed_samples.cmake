# Writes OUTPUT, a C++ source holding every file of the folder SAMPLES as a byte array named after the
# file (its name up to the first dot) with its size, in namespace olvik::shaders::samples.
# cmake -DSAMPLES=<folder> -DOUTPUT=<file.cpp> -P embed_samples.cmake
file(GLOB inputs LIST_DIRECTORIES false ${SAMPLES}/*)
list(SORT inputs)
set(text "// Generated from the sample pictures at build time.\n#include <cstddef>\n#include <cstdint>\n\nnamespace olvik::shaders::samples {\n")
foreach(input IN LISTS inputs)
  get_filename_component(name ${input} NAME_WE)
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "extern const std::uint8_t ${name}[] = {${bytes}};\nextern const std::size_t ${name}_size = ${size};\n")
endforeach()
string(APPEND text "}  // namespace olvik::shaders::samples\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
