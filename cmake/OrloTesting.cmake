# orlo_add_test(<module> <name> SOURCES <file>... [LIBS <lib>...])
#
# One GoogleTest executable labelled <module>. Natively its tests are registered with CTest one by one;
# in the Windows build the whole executable is one CTest test, so Wine starts once per executable.
include(GoogleTest)
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()

function(orlo_add_test module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${module} TIMEOUT 300)
  else()
    gtest_discover_tests(${name}
      PROPERTIES LABELS ${module}
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
