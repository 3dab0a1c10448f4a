# Script mode half of orlo_windows_program_folder: fills the program folder beside, then puts it in
# place, so the folder is whole or absent.
#   cmake -DPROGRAM=<exe> -DOUTPUT=<folder> -DPREFIX=<libraries> -DPLUGINS=<a;b> -DLOADED=<a.dll;b.dll>
#         -DOBJDUMP=<tool> -DSTRIP=<tool> -DFORBIDDEN=<paths> -P windows_folder.cmake
cmake_policy(VERSION 3.25)
set(staging ${OUTPUT}.part)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})

include(${CMAKE_CURRENT_LIST_DIR}/windows_dlls.cmake)

get_filename_component(program_name ${PROGRAM} NAME)
file(COPY ${PROGRAM} DESTINATION ${staging})
set(shipped ${staging}/${program_name})
set(binaries ${PROGRAM})
foreach(plugin IN LISTS PLUGINS)
  if(NOT EXISTS ${PREFIX}/plugins/${plugin})
    message(FATAL_ERROR "windows_folder: the Qt plugin ${plugin} is not in ${PREFIX}/plugins")
  endif()
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY ${PREFIX}/plugins/${plugin} DESTINATION ${staging}/${folder})
  list(APPEND binaries ${PREFIX}/plugins/${plugin})
  list(APPEND shipped ${staging}/${plugin})
endforeach()

# The DLLs the program and its plugins import, and those it loads by name while it runs (LOADED): no
# import table names them.
orlo_prefix_dlls(dlls PREFIX ${PREFIX} OBJDUMP ${OBJDUMP} BINARIES ${binaries} LOADED ${LOADED})
foreach(dll IN LISTS dlls)
  file(COPY ${dll} DESTINATION ${staging})
  get_filename_component(dll_name ${dll} NAME)
  list(APPEND shipped ${staging}/${dll_name})
endforeach()

# Stripped: no symbols and no debugging sections, which would carry the build's paths.
foreach(file IN LISTS shipped)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "windows_folder: ${STRIP} failed on ${file}")
  endif()
endforeach()

# No path of the build machine inside: not the checkout, the build folder, the libraries' prefix or
# the home folder.
foreach(file IN LISTS shipped)
  foreach(path IN LISTS FORBIDDEN)
    if(path STREQUAL "" OR path STREQUAL "/")
      continue()
    endif()
    # As a folder: "/root/" is a path, "icudt72l/root.res" in ICU's data is not.
    execute_process(COMMAND grep -c -a -F ${path}/ ${file} OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE not_found)
    if(NOT not_found)
      message(FATAL_ERROR "windows_folder: ${file} holds the build machine's path ${path}/")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${OUTPUT})
file(RENAME ${staging} ${OUTPUT})
file(GLOB_RECURSE everything ${OUTPUT}/*)
set(bytes 0)
foreach(file IN LISTS everything)
  file(SIZE ${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
list(LENGTH everything count)
math(EXPR tenths "${bytes} * 10 / 1048576")
math(EXPR whole "${tenths} / 10")
math(EXPR fraction "${tenths} % 10")
message(STATUS "Program folder ${OUTPUT}: ${count} files, ${whole}.${fraction} MiB")
