# What the packages hold beyond the programs and the manual page (installed
# where they are built), and how CPack names and describes them:
#   Debian  trelmox_<version>_<arch>.deb: /usr/bin/trelmox, its manual page
#           (compressed), and in /usr/share/doc/trelmox the README with the
#           pages it links (docs/), a changelog and the licence in Debian's
#           machine-readable copyright file
#   Windows trelmox-<version>-win32.zip: trelmox.exe, trelmox-store.dll, a
#           README.txt and LICENSE.txt, in one folder
# The version is project(VERSION) in the top CMakeLists.txt; the package names
# and the Windows version resources take it from there.
#   cpack --preset deb          (after the "release" build; its tests need not run)
#   cpack --preset windows-zip  (after the "mingw" build)

include(GNUInstallDirs)

set(TRELMOX_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_LICENSE ${TRELMOX_LICENSE_FILE})
if(WIN32)
  # Text files of the ZIP have Windows line ends, for Notepad.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                 ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${TRELMOX_LICENSE_FILE} ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
          DESTINATION .)
else()
  set(TRELMOX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/trelmox)
  # The user's page and every page it links, in the folders they have in the
  # sources, so that the links between them resolve where they are installed
  # (tests/install/check_doc_links.sh checks it). Uncompressed: a link to a
  # page cannot follow it into a .gz.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TRELMOX_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md ${PROJECT_SOURCE_DIR}/docs/vorn-format.md
                ${PROJECT_SOURCE_DIR}/docs/bad-input.md
          DESTINATION ${TRELMOX_DOC_DIR}/docs)
  # The licence as Debian's machine-readable copyright file, its terms taken
  # from LICENSE: the copyright line, then the terms as one indented
  # paragraph with "." for each empty line.
  file(READ ${TRELMOX_LICENSE_FILE} license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holders>\"")
  endif()
  set(TRELMOX_COPYRIGHT "${CMAKE_MATCH_1}")
  string(FIND "${license}" "Permission is hereby granted" terms_start)
  if(terms_start EQUAL -1)
    message(FATAL_ERROR "LICENSE does not hold the MIT License's terms")
  endif()
  string(SUBSTRING "${license}" ${terms_start} -1 terms)
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  set(TRELMOX_LICENSE_TERMS " ${terms}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
                 ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${TRELMOX_DOC_DIR})
endif()

set(CPACK_PACKAGE_NAME trelmox)
set(CPACK_PACKAGE_VENDOR "Trelmox")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert video playlists between .vorn playlist files and CSV text")
# Debian wants "name <address>"; a distributor gives a real address.
set(TRELMOX_PACKAGE_CONTACT "The Trelmox developers <developers@trelmox.invalid>" CACHE STRING
    "Maintainer named in the packages, as \"name <address>\"")
set(CPACK_PACKAGE_CONTACT "${TRELMOX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

# Debian: the changelog a native package carries, compressed beside the
# copyright file.
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/trelmox_gzip.cmake)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  trelmox_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${TRELMOX_DOC_DIR})
endif()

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
