# The front ends and the program's start: app/ (main) picks a front end and may include any of
# them, while nothing includes app/; the command line includes no other front end; the programs
# the screen runs with the terminal handed over (screen/programs.h) are included from the screen
# alone; and no front end includes an internal header of the engine. Checked when the build is
# configured (a violation stops it) and once more as a test.

include("${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake")
set(VUR_APP_INCLUDE "#[ \t]*include[ \t]*[<\"]app/")
set(VUR_CLI_FOREIGN_INCLUDE "#[ \t]*include[ \t]*[<\"](screen/|server/|lsp/|curses|ncurses)")
set(VUR_SCREEN_SERVICES_INCLUDE "#[ \t]*include[ \t]*[<\"]screen/programs\\.h")
set(VUR_ENGINE_INTERNAL_INCLUDE "#[ \t]*include[ \t]*[<\"]engine/[a-z_]+/internal/")

function(vur_check_front_end_includes source_dir out_var)
  file(GLOB_RECURSE all_srcs "${source_dir}/*.h" "${source_dir}/*.cpp")
  set(not_app "")
  set(not_screen "")
  set(front_ends "")
  foreach(src ${all_srcs})
    file(RELATIVE_PATH relative "${source_dir}" "${src}")
    if(NOT relative MATCHES "^app/")
      list(APPEND not_app "${src}")
    endif()
    if(NOT relative MATCHES "^screen/")
      list(APPEND not_screen "${src}")
    endif()
    if(NOT relative MATCHES "^engine/")
      list(APPEND front_ends "${src}")
    endif()
  endforeach()
  file(GLOB_RECURSE cli_srcs "${source_dir}/cli/*.h" "${source_dir}/cli/*.cpp")
  vur_scan_rule(app "app/ included outside it" "${VUR_APP_INCLUDE}" "" ${not_app})
  vur_scan_rule(cli "the command line includes another front end"
                "${VUR_CLI_FOREIGN_INCLUDE}" "" ${cli_srcs})
  vur_scan_rule(services "the screen's programs included outside the screen"
                "${VUR_SCREEN_SERVICES_INCLUDE}" "" ${not_screen})
  vur_scan_rule(internal "an internal engine header included outside the engine"
                "${VUR_ENGINE_INTERNAL_INCLUDE}" "" ${front_ends})
  set(${out_var} ${app} ${cli} ${services} ${internal} PARENT_SCOPE)
endfunction()

set(VUR_FRONT_END_MESSAGE "an include breaks the layers of the front ends")
if(CMAKE_SCRIPT_MODE_FILE)
  vur_check_front_end_includes("${VUR_SOURCE_DIR}" found)
  vur_stop_on_includes("${found}" "${VUR_FRONT_END_MESSAGE}")
  return()
endif()

vur_check_front_end_includes("${CMAKE_SOURCE_DIR}/src" found)
vur_stop_on_includes("${found}" "${VUR_FRONT_END_MESSAGE}")

function(vur_add_front_end_layer_test)
  add_test(NAME FrontEndLayer.AppScreenServicesAndEngineInternalsStayInTheirPlace
           COMMAND ${CMAKE_COMMAND} -DVUR_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/front_end_layer_check.cmake)
endfunction()
