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
# "unit" and the folder's label, except those that a run of their own takes (olvik_test_run).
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
  olvik_unit_tests(${NAME})
endfunction()

# The unit run of the test program NAME: its tests one CTest test each, labelled "unit" (or LABELS), except
# those that a run of their own takes (olvik_test_run). They are listed once the calling folder has
# registered those runs.
function(olvik_unit_tests NAME)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL olvik_discover_unit_tests [[${NAME}]] [[${ARG_LABELS}]])")
endfunction()

function(olvik_discover_unit_tests NAME LABELS)
  get_property(apart TARGET ${NAME} PROPERTY OLVIK_RUNS_APART)
  set(filter "")
  if(apart)
    list(JOIN apart ":" apart)
    set(filter TEST_FILTER "-${apart}")
  endif()
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES LABELS "${LABELS}")
endfunction()

# A run of its own, the test NAME, of the tests of PROGRAM that FILTER (a gtest filter) names: oracles
# against a peer, tests that need a session of their own (PREFIX, a command that starts the program). Those
# tests leave the program's unit run, so each runs and shows once.
function(olvik_test_run NAME PROGRAM FILTER)
  cmake_parse_arguments(ARG "" "" "PREFIX" ${ARGN})
  if(NOT TARGET ${PROGRAM})
    return()
  endif()
  add_test(NAME ${NAME} COMMAND ${ARG_PREFIX} $<TARGET_FILE:${PROGRAM}> --gtest_filter=${FILTER})
  set_property(TARGET ${PROGRAM} APPEND PROPERTY OLVIK_RUNS_APART ${FILTER})
endfunction()

# A fuzz target (LLVMFuzzerTestOneInput in SOURCE) built with the seeded driver of tests/fuzz, and a short
# run of it over the SEEDS folders as a test labelled "fuzz" (under the sanitizer build, a sanitizer fault
# fails it). RUNS mutations, 20000 unless given; MAX_LEN bytes at most, 8192 unless given.
function(olvik_fuzz_target NAME)
  cmake_parse_arguments(ARG "" "SOURCE;RUNS;MAX_LEN" "LIBRARIES;SEEDS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 8192)
  endif()
  add_executable(${NAME} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/driver.cpp)
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBRARIES})
  add_test(NAME ${NAME} COMMAND ${NAME} -runs=${ARG_RUNS} -max_len=${ARG_MAX_LEN} ${ARG_SEEDS})
  set_tests_properties(${NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
