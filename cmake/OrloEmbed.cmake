# orlo_embed_assets(<target> NAME <ident> BASE <dir> FILES <file>...)
#
# Builds a static library <target> that holds every file's exact bytes (no newline conversion) and a
# lookup `embedded::<ident>(path)` keyed by the file's path below BASE with "/" separators. The header
# is included as "embedded/<ident>.h".
function(orlo_embed_assets target)
  cmake_parse_arguments(ARG "" "NAME;BASE" "FILES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_BASE)
    message(FATAL_ERROR "orlo_embed_assets: NAME and BASE are required")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  set(header ${out_dir}/embedded/${ARG_NAME}.h)
  set(source ${out_dir}/${ARG_NAME}.cpp)
  set(list_file ${out_dir}/files.txt)
  list(SORT ARG_FILES)
  string(JOIN "\n" file_lines ${ARG_FILES})
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${file_lines}")
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND ${CMAKE_COMMAND} -DNAME=${ARG_NAME} -DBASE=${ARG_BASE} -DLIST=${list_file}
            -DHEADER=${header} -DSOURCE=${source} -P ${ORLO_EMBED_SCRIPT}
    DEPENDS ${ARG_FILES} ${list_file} ${ORLO_EMBED_SCRIPT}
    COMMENT "Embedding ${ARG_NAME} assets"
    VERBATIM)
  add_library(${target} STATIC ${source} ${header})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()

set(ORLO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_assets.cmake CACHE INTERNAL "")
