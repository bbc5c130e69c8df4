# trelmox_install_gzipped(<file> <destination>)
# Installs <file> (a file in the build folder) compressed, as <name>.gz, the
# way Debian wants manual pages and changelogs: gzip -9n, no name or time
# stamp inside, so the same file always gives the same bytes. The compressed
# file is made in the build.
include_guard(GLOBAL)

find_program(TRELMOX_GZIP gzip REQUIRED)

function(trelmox_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  get_filename_component(folder ${file} DIRECTORY)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${TRELMOX_GZIP} -9nkf ${name}
    DEPENDS ${file}
    WORKING_DIRECTORY ${folder}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()
