# orlo_windows_program_folder(<target> FOLDER <dir> PLUGINS <plugin>... [LOADED <dll>...])
#
# The Windows build's program folder, the one a player receives: the program with exactly the DLLs it
# loads (found through the import tables, from the cross-built libraries' bin folder), the named Qt
# plugins with theirs and the DLLs it loads by name while it runs (LOADED) with theirs, stripped,
# checked to hold no path of the build machine, its size printed.
function(orlo_windows_program_folder target)
  cmake_parse_arguments(ARG "" "FOLDER" "PLUGINS;LOADED" ${ARGN})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}-folder.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${ARG_FOLDER}
            -DPREFIX=${ORLO_WINDOWS_PREFIX} "-DPLUGINS=${ARG_PLUGINS}" "-DLOADED=${ARG_LOADED}"
            -DOBJDUMP=${CMAKE_OBJDUMP} -DSTRIP=${CMAKE_STRIP}
            "-DFORBIDDEN=${CMAKE_SOURCE_DIR};${CMAKE_BINARY_DIR};${ORLO_WINDOWS_PREFIX};$ENV{HOME}"
            -P ${ORLO_WINDOWS_FOLDER_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${ORLO_WINDOWS_FOLDER_SCRIPT}
    COMMENT "Making the program folder ${ARG_FOLDER}"
    VERBATIM)
  add_custom_target(${target}-folder ALL DEPENDS ${stamp})
endfunction()

set(ORLO_WINDOWS_FOLDER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/windows_folder.cmake CACHE INTERNAL "")
