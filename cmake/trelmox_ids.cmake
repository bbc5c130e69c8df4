# The playlist component's class and interface identifiers can be replaced at
# configure time, so that a build against the host's own component is one
# line:
#   cmake ... -DTRELMOX_CLSID={XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
#             -DTRELMOX_IID={XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
# Left empty, the identifiers in src/playlist/playlist_ids.h (our store's) are
# used. Each given one reaches playlist_ids.h as a brace initialiser in
# TRELMOX_CLSID_INITIALIZER or TRELMOX_IID_INITIALIZER.

set(TRELMOX_CLSID "" CACHE STRING
    "Class identifier of the playlist component as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; empty for our store's")
set(TRELMOX_IID "" CACHE STRING
    "Interface identifier of IPlaylistStore as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; empty for our store's")

# Turns "{5B0E3C8A-7D41-4F6B-9A2E-1C7D3E9F4A61}" (braces optional) into
# "{0x5B0E3C8A, 0x7D41, 0x4F6B, {0x9A, 0x2E, 0x1C, ...}}"; a malformed text
# stops the configuration.
function(trelmox_guid_initializer name text out_var)
  set(h "[0-9A-Fa-f]")
  set(h4 "${h}${h}${h}${h}")
  if(NOT text MATCHES "^{?(${h4}${h4})-(${h4})-(${h4})-(${h4})-(${h4}${h4}${h4})}?$")
    message(FATAL_ERROR "${name} must look like {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, not \"${text}\"")
  endif()
  set(bytes "${CMAKE_MATCH_4}${CMAKE_MATCH_5}")
  set(result "{0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}, {")
  foreach(offset RANGE 0 14 2)
    string(SUBSTRING "${bytes}" ${offset} 2 byte)
    if(offset GREATER 0)
      string(APPEND result ", ")
    endif()
    string(APPEND result "0x${byte}")
  endforeach()
  string(APPEND result "}}")
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Hands the replaced identifiers to `target` and everything that links it.
function(trelmox_use_playlist_ids target)
  if(NOT TRELMOX_CLSID STREQUAL "")
    trelmox_guid_initializer(TRELMOX_CLSID "${TRELMOX_CLSID}" clsid)
    target_compile_definitions(${target} PUBLIC "TRELMOX_CLSID_INITIALIZER=${clsid}")
  endif()
  if(NOT TRELMOX_IID STREQUAL "")
    trelmox_guid_initializer(TRELMOX_IID "${TRELMOX_IID}" iid)
    target_compile_definitions(${target} PUBLIC "TRELMOX_IID_INITIALIZER=${iid}")
  endif()
endfunction()

# Our store's class identifier as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", for
# the Windows manifest that names it. src/playlist/playlist_ids.h holds the
# one the code uses; the configuration stops if the two differ.
set(TRELMOX_STORE_CLSID "{5B0E3C8A-7D41-4F6B-9A2E-1C7D3E9F4A61}")
function(trelmox_store_clsid out_var)
  trelmox_guid_initializer(TRELMOX_STORE_CLSID "${TRELMOX_STORE_CLSID}" initializer)
  file(READ ${PROJECT_SOURCE_DIR}/src/playlist/playlist_ids.h ids)
  string(REGEX REPLACE "[ \t\r\n]" "" ids "${ids}")
  string(REPLACE " " "" initializer "${initializer}")
  string(FIND "${ids}" "CLSID_PlaylistStore=${initializer};" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "TRELMOX_STORE_CLSID (${TRELMOX_STORE_CLSID}) is not the class identifier "
                        "of src/playlist/playlist_ids.h")
  endif()
  set(${out_var} "${TRELMOX_STORE_CLSID}" PARENT_SCOPE)
endfunction()
