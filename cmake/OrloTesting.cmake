# orlo_add_test(<module> <name> SOURCES <file>... [LIBS <lib>...])
#
# One GoogleTest executable whose tests are registered with CTest one by one and labelled <module>.
include(GoogleTest)
find_package(GTest REQUIRED)

function(orlo_add_test module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${module}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST)
endfunction()
