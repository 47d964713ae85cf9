# The engine, the seam and the platform part they use know no front end: their sources include
# nothing from the screen, the command line, the language server, the web server or curses, and
# nothing the engine links reaches ncursesw. Inside the engine the folders stay acyclic: the
# callback interface (engine/seam) includes only the records of engine/kb, the formulas include
# nothing of the chaining, no engine file includes the session of the seam built over it
# (seam/), and no public engine header includes an internal one. Checked when the build is
# configured (a violation stops it) and once more as a test.

include("${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake")
set(VUR_SCREEN_INCLUDE_PATTERN
    "#[ \t]*include[ \t]*[<\"](screen/|cli/|server/|lsp/|curses|ncurses|term\\.h)")
set(VUR_SCREEN_INCLUDE_MESSAGE "an include breaks the layers of the engine, the seam or the platform")

set(VUR_ENGINE_INCLUDE "#[ \t]*include[ \t]*[<\"]engine/")
set(VUR_INTERNAL_INCLUDE "#[ \t]*include[ \t]*[<\"]engine/[a-z_]+/internal/")

function(vur_check_layer_includes source_dir out_var)
  file(GLOB_RECURSE layer_srcs "${source_dir}/engine/*.h" "${source_dir}/engine/*.cpp"
       "${source_dir}/seam/*.h" "${source_dir}/seam/*.cpp" "${source_dir}/platform/*.h"
       "${source_dir}/platform/*.cpp")
  vur_scan_rule(front_end "a front end's headers" "${VUR_SCREEN_INCLUDE_PATTERN}" "" ${layer_srcs})

  file(GLOB_RECURSE engine_srcs "${source_dir}/engine/*.h" "${source_dir}/engine/*.cpp")
  file(GLOB_RECURSE callback_srcs "${source_dir}/engine/seam/*.h"
       "${source_dir}/engine/seam/*.cpp")
  file(GLOB_RECURSE formula_srcs "${source_dir}/engine/formula/*.h"
       "${source_dir}/engine/formula/*.cpp")
  file(GLOB_RECURSE engine_headers "${source_dir}/engine/*.h")
  list(FILTER engine_headers EXCLUDE REGEX "/internal/")
  vur_scan_rule(session "the engine includes the seam's session" "#[ \t]*include[ \t]*[<\"]seam/"
                "" ${engine_srcs})
  vur_scan_rule(callbacks "engine/seam includes more of the engine than engine/kb"
                "${VUR_ENGINE_INCLUDE}" "[<\"]engine/(kb|seam)/" ${callback_srcs})
  vur_scan_rule(formula "engine/formula includes the chaining"
                "#[ \t]*include[ \t]*[<\"]engine/infer/" "" ${formula_srcs})
  vur_scan_rule(internal "a public engine header includes an internal one"
                "${VUR_INTERNAL_INCLUDE}" "" ${engine_headers})
  set(${out_var} ${front_end} ${session} ${callbacks} ${formula} ${internal} PARENT_SCOPE)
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
