# The web server is a front end of its own: its sources include nothing from the other front ends,
# and no other library includes the server's headers (the program's main picks it). Checked when
# the build is configured (a violation stops it) and once more as a test.

set(VUR_SERVER_FOREIGN_INCLUDE "#[ \t]*include[ \t]*[<\"](screen/|cli/|lsp/|curses|ncurses)")
set(VUR_SERVER_OWN_INCLUDE "#[ \t]*include[ \t]*[<\"](server/|httplib\\.h|sqlite3\\.h)")

function(vur_check_server_includes source_dir out_var)
  file(GLOB_RECURSE server_srcs "${source_dir}/server/*.h" "${source_dir}/server/*.cpp")
  file(GLOB_RECURSE other_srcs "${source_dir}/*.h" "${source_dir}/*.cpp")
  set(found "")
  foreach(src ${server_srcs})
    file(STRINGS "${src}" hits REGEX "${VUR_SERVER_FOREIGN_INCLUDE}")
    foreach(hit ${hits})
      list(APPEND found "${src}: ${hit}")
    endforeach()
  endforeach()
  foreach(src ${other_srcs})
    file(RELATIVE_PATH relative "${source_dir}" "${src}")
    if(relative MATCHES "^server/" OR relative MATCHES "/main\\.cpp$")
      continue()
    endif()
    file(STRINGS "${src}" hits REGEX "${VUR_SERVER_OWN_INCLUDE}")
    foreach(hit ${hits})
      list(APPEND found "${src}: ${hit}")
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  vur_check_server_includes("${VUR_SOURCE_DIR}" found)
  if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "the server and the other front ends include each other:\n${found}")
  endif()
  return()
endif()

vur_check_server_includes("${CMAKE_SOURCE_DIR}/src" found)
if(found)
  string(REPLACE ";" "\n" found "${found}")
  message(FATAL_ERROR "the server and the other front ends include each other:\n${found}")
endif()

function(vur_add_server_layer_test)
  add_test(NAME ServerLayer.NoOtherFrontEndIncludesOrIsIncluded
           COMMAND ${CMAKE_COMMAND} -DVUR_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/server_layer_check.cmake)
endfunction()
