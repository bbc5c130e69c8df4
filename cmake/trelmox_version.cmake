# The project's version as a header, for the tool's --version and the Windows
# version resources: generated/trelmox_version.h in the build folder.
#
# The folder's name is set in every scope that includes this file; the header
# is generated once.
set(TRELMOX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

include_guard(GLOBAL)

configure_file(${CMAKE_CURRENT_LIST_DIR}/trelmox_version.h.in
               ${TRELMOX_GENERATED_DIR}/trelmox_version.h @ONLY)
