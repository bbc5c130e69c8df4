# The project's version as a header, for the tool's --version and the Windows
# version resources: generated/trelmox_version.h in the build folder.
include_guard(GLOBAL)

set(TRELMOX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/trelmox_version.h.in
               ${TRELMOX_GENERATED_DIR}/trelmox_version.h @ONLY)
