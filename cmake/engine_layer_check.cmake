# The engine, the seam and the platform part they use know no front end: their sources include
# nothing from the screen, the command line, the language server, the web server or curses, and
# nothing the engine links reaches ncursesw. Checked when the build is configured (a violation
# stops it) and once more as a test.

include("${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake")
set(VUR_SCREEN_INCLUDE_PATTERN
    "#[ \t]*include[ \t]*[<\"](screen/|cli/|server/|lsp/|curses|ncurses|term\\.h)")
set(VUR_SCREEN_INCLUDE_MESSAGE "the engine, the seam or the platform include a front end's headers")

function(vur_check_layer_includes source_dir out_var)
  file(GLOB_RECURSE layer_srcs "${source_dir}/engine/*.h" "${source_dir}/engine/*.cpp"
       "${source_dir}/seam/*.h" "${source_dir}/seam/*.cpp" "${source_dir}/platform/*.h"
       "${source_dir}/platform/*.cpp")
  vur_scan_includes(found "${VUR_SCREEN_INCLUDE_PATTERN}" "" ${layer_srcs})
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  vur_check_layer_includes("${VUR_SOURCE_DIR}" found)
  vur_stop_on_includes("${found}" "${VUR_SCREEN_INCLUDE_MESSAGE}")
  return()
endif()

# Every library a target links, directly or through others.
function(vur_collect_links target out_var)
  set(seen "${${out_var}}")
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib ${links} ${interface})
    if(lib AND NOT lib IN_LIST seen)
      list(APPEND seen ${lib})
      if(TARGET ${lib})
        vur_collect_links(${lib} seen)
      endif()
    endif()
  endforeach()
  set(${out_var} "${seen}" PARENT_SCOPE)
endfunction()

vur_check_layer_includes("${CMAKE_SOURCE_DIR}/src" found)
vur_stop_on_includes("${found}" "${VUR_SCREEN_INCLUDE_MESSAGE}")
set(engine_links "")
vur_collect_links(vur_engine engine_links)
foreach(lib ${engine_links})
  if(lib MATCHES "curses|NCURSES|tinfo|^vur_(screen|consult_screen|acquire|menu|cli)$")
    message(FATAL_ERROR "vur_engine links ${lib}, a part of the screen")
  endif()
endforeach()

function(vur_add_layer_test)
  add_test(NAME EngineLayer.IncludesNothingFromTheScreen
           COMMAND ${CMAKE_COMMAND} -DVUR_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/engine_layer_check.cmake)
endfunction()
