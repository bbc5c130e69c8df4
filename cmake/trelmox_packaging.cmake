# What the packages hold beyond the programs and the manual page (installed
# where they are built), and how CPack names and describes them:
#   Debian  trelmox_<version>_<arch>.deb: /usr/bin/trelmox, its manual page,
#           README (and the licence, once the tree has one) in
#           /usr/share/doc/trelmox
#   Windows trelmox-<version>-win32.zip: trelmox.exe, trelmox-store.dll and a
#           README.txt on registering the store, in one folder
# The version is project(VERSION) in the top CMakeLists.txt; the package names
# and the Windows version resources take it from there.
#   cpack --preset deb          (after the "release" build)
#   cpack --preset windows-zip  (after the "mingw" build)

include(GNUInstallDirs)

set(TRELMOX_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                 ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)
  set(TRELMOX_DOC_DIR .)
else()
  set(TRELMOX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/trelmox)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TRELMOX_DOC_DIR})
endif()
if(EXISTS ${TRELMOX_LICENSE_FILE})
  install(FILES ${TRELMOX_LICENSE_FILE} DESTINATION ${TRELMOX_DOC_DIR})
  set(CPACK_RESOURCE_FILE_LICENSE ${TRELMOX_LICENSE_FILE})
else()
  message(STATUS "No LICENSE file: the packages carry no licence")
endif()

set(CPACK_PACKAGE_NAME trelmox)
set(CPACK_PACKAGE_VENDOR "Trelmox")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert video playlists between .vorn playlist files and CSV text")
set(CPACK_PACKAGE_CONTACT "Trelmox maintainers" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

# Debian: the usual file name, the dependencies read from the binary by
# dpkg-shlibdeps (package dpkg-dev), files owned by root.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Trelmox reads a playlist and writes it in the other format: a .vorn\nplaylist as CSV text with one row per entry, or such text as a .vorn\nplaylist.")

# Windows: everything at the top of one folder named after the version.
if(WIN32)
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

include(CPack)
