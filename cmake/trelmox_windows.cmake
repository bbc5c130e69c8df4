# Resources of the Windows programs: manifests and version information,
# compiled by windres.
#
# Included by each folder that adds resources; the resource compiler is
# enabled in that folder's scope.

enable_language(RC)

include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/trelmox_version.cmake)

# trelmox_add_resources(<target> <file.rc> [DEPENDS <files the .rc pulls in>])
# Compiles the resource script into <target>. The script finds the files it
# names beside itself and the generated trelmox_version.h. It is compiled in an
# object library of its own, so that the C++ warning options of <target> never
# reach windres.
function(trelmox_add_resources target script)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_dir ${script_path} DIRECTORY)
  set(depends ${TRELMOX_GENERATED_DIR}/trelmox_version.h)
  foreach(file IN LISTS ARG_DEPENDS)
    get_filename_component(file_path ${file} ABSOLUTE)
    list(APPEND depends ${file_path})
  endforeach()
  # windres leaves no dependency file: changes to what the script pulls in
  # must be named here.
  set_source_files_properties(${script_path} PROPERTIES OBJECT_DEPENDS "${depends}")
  add_library(${target}_resources OBJECT ${script_path})
  target_include_directories(${target}_resources PRIVATE ${script_dir} ${TRELMOX_GENERATED_DIR})
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()
