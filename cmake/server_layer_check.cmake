# The web server is a front end of its own: its sources include nothing from the other front ends,
# and no other library includes the server's headers (the program's main picks it). Checked when
# the build is configured (a violation stops it) and once more as a test.

include("${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake")
set(VUR_SERVER_FOREIGN_INCLUDE "#[ \t]*include[ \t]*[<\"](screen/|cli/|lsp/|curses|ncurses)")
set(VUR_SERVER_OWN_INCLUDE "#[ \t]*include[ \t]*[<\"](server/|httplib\\.h|sqlite3\\.h)")

function(vur_check_server_includes source_dir out_var)
  file(GLOB_RECURSE server_srcs "${source_dir}/server/*.h" "${source_dir}/server/*.cpp")
  file(GLOB_RECURSE all_srcs "${source_dir}/*.h" "${source_dir}/*.cpp")
  set(other_srcs "")
  foreach(src ${all_srcs})
    file(RELATIVE_PATH relative "${source_dir}" "${src}")
    if(NOT relative MATCHES "^server/" AND NOT relative MATCHES "/main\\.cpp$")
      list(APPEND other_srcs "${src}")
    endif()
  endforeach()
  vur_scan_includes(foreign "${VUR_SERVER_FOREIGN_INCLUDE}" "" ${server_srcs})
  vur_scan_includes(own "${VUR_SERVER_OWN_INCLUDE}" "" ${other_srcs})
  set(${out_var} ${foreign} ${own} PARENT_SCOPE)
endfunction()

set(VUR_SERVER_MESSAGE "the server and the other front ends include each other")
if(CMAKE_SCRIPT_MODE_FILE)
  vur_check_server_includes("${VUR_SOURCE_DIR}" found)
  vur_stop_on_includes("${found}" "${VUR_SERVER_MESSAGE}")
  return()
endif()

vur_check_server_includes("${CMAKE_SOURCE_DIR}/src" found)
vur_stop_on_includes("${found}" "${VUR_SERVER_MESSAGE}")

function(vur_add_server_layer_test)
  add_test(NAME ServerLayer.NoOtherFrontEndIncludesOrIsIncluded
           COMMAND ${CMAKE_COMMAND} -DVUR_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/server_layer_check.cmake)
endfunction()
