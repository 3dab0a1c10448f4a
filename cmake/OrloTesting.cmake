# orlo_add_test(<module> <name> SOURCES <file>... [LIBS <lib>...])
#
# One GoogleTest executable labelled <module>. Natively its tests are registered with CTest one by one;
# in the Windows build the whole executable is one CTest test, so Wine starts once per executable, and
# Qt's offscreen platform there, which reads fonts from one folder of files, gets the Noto fonts.
include(GoogleTest)
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()

if(CMAKE_CROSSCOMPILING)
  set(ORLO_TEST_FONT_DIR ${CMAKE_BINARY_DIR}/test-fonts)
  file(MAKE_DIRECTORY ${ORLO_TEST_FONT_DIR})
  file(GLOB orlo_test_fonts /usr/share/fonts/truetype/noto/NotoSans-*.ttf /usr/share/fonts/truetype/noto/NotoSansThai-*.ttf
    /usr/share/fonts/truetype/noto/NotoSansSymbols*.ttf /usr/share/fonts/opentype/noto/NotoSansCJK-*.ttc)
  foreach(font IN LISTS orlo_test_fonts)
    get_filename_component(font_name ${font} NAME)
    if(NOT EXISTS ${ORLO_TEST_FONT_DIR}/${font_name})
      file(CREATE_LINK ${font} ${ORLO_TEST_FONT_DIR}/${font_name} SYMBOLIC)
    endif()
  endforeach()
endif()

function(orlo_add_test module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${module} TIMEOUT 300
      ENVIRONMENT "ORLO_TEST_QT_FONT_DIR=${ORLO_TEST_FONT_DIR}")
  else()
    gtest_discover_tests(${name}
      PROPERTIES LABELS ${module}
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
