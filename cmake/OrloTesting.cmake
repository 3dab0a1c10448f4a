# orlo_add_test(<module> <name> SOURCES <file>... [LIBS <lib>...] [ENVIRONMENT <NAME=value>...])
#
# One GoogleTest executable labelled <module>, with the one test main, run with the environment
# given. Natively its tests are registered with CTest one by one; in the Windows build the whole
# executable is one CTest test, so Wine starts once per executable, and Qt's offscreen platform
# there, which reads fonts from one folder of files, gets the Noto fonts.
include(GoogleTest)
if(NOT TARGET GTest::gtest)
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
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  orlo_link_test_main(${name})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${module} TIMEOUT 300
      ENVIRONMENT "ORLO_TEST_QT_FONT_DIR=${ORLO_TEST_FONT_DIR};${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name}
      PROPERTIES LABELS ${module} ENVIRONMENT "${ARG_ENVIRONMENT}"
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# orlo_link_test_main(<target>)
#
# Links the test main (tests/support/test_main.cpp) into <target> in the form that its libraries
# ask for: the HTTP library loaded before the first test where it links the service client, and the
# Qt application made before the first test where it links the Qt half of the view kit. Call it
# once the target's own libraries are linked.
function(orlo_link_test_main target)
  orlo_links_library(http ${target} orlo_service)
  orlo_links_library(qt ${target} orlo_gui_qt_testing)
  set(form orlo_test_main)
  if(qt)
    string(APPEND form _qt)
  endif()
  if(http)
    string(APPEND form _http)
  endif()
  target_link_libraries(${target} PRIVATE ${form})
  if(http AND WIN32)
    orlo_http_library_beside(${target})
  endif()
endfunction()

# The Windows build's HTTP layer loads libcurl by name from its program's own folder (and System32),
# as the player's program folder has it: a test program that links the service client gets libcurl's
# DLLs, and the ones they import, copied into its folder, once for every test program there.
function(orlo_http_library_beside target)
  string(MAKE_C_IDENTIFIER "${CMAKE_CURRENT_BINARY_DIR}" folder_key)
  set(copy orlo_http_library_${folder_key})
  if(NOT TARGET ${copy})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/http-library.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR} -DPREFIX=${ORLO_WINDOWS_PREFIX}
              -DOBJDUMP=${CMAKE_OBJDUMP} -DLOADED=${ORLO_HTTP_LIBRARY} -P ${PROJECT_SOURCE_DIR}/cmake/windows_dlls.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows_dlls.cmake
      COMMENT "Copying the HTTP library beside the test programs of ${CMAKE_CURRENT_BINARY_DIR}"
      VERBATIM)
    add_custom_target(${copy} DEPENDS ${stamp})
  endif()
  add_dependencies(${target} ${copy})
endfunction()

# Sets <result> to whether <target> links <library>, directly or through the libraries it links,
# followed to the end (imported libraries are not followed: none of them links ours).
function(orlo_links_library result target library)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current STREQUAL library)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(links)
        string(REGEX REPLACE "\\$<LINK_ONLY:([^>]*)>" "\\1" links "${links}")
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Sets <result> to the name a Windows program under Wine gives the host path <path>: Wine shows the
# host's root folder as drive Z:.
function(orlo_wine_path result path)
  set(${result} "Z:${path}" PARENT_SCOPE)
endfunction()
