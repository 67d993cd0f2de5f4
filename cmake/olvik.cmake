# Helpers shared by the libraries and their test programs.

# A library of every .cpp under the calling folder (minus EXCLUDE regexes). A library that has no
# sources yet is an interface target, so its users link it the same way before and after its first file.
function(olvik_library NAME)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${NAME} STATIC ${sources})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(OLVIK_LIBRARY_SCOPE PUBLIC PARENT_SCOPE)
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    set(OLVIK_LIBRARY_SCOPE INTERFACE PARENT_SCOPE)
  endif()
endfunction()

# A GoogleTest program of every .cpp under the calling folder except its oracle/, support/, probe/,
# driver/, fuzz/ and data/ folders (and those matching EXCLUDE regexes); its tests carry the label
# "unit" and the folder's label.
function(olvik_test_program NAME)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(oracle|support|probe|driver|fuzz|data)/")
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(OLVIK_TEST_FILTER)
    list(FILTER sources INCLUDE REGEX "${OLVIK_TEST_FILTER}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${NAME} ${sources})
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${NAME} PRIVATE OLVIK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
