# The language server is a front end of its own: its sources include nothing from the other
# front ends but the check of rule files, through its two headers. Checked when the build is
# configured (a violation stops it) and once more as a test.

include("${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake")
set(VUR_LSP_FOREIGN_INCLUDE "#[ \t]*include[ \t]*[<\"](screen/|server/|cli/|curses|ncurses)")
set(VUR_LSP_ALLOWED_INCLUDE "#[ \t]*include[ \t]*\"cli/(check_rule_set|check_findings)\\.h\"")

function(vur_check_lsp_includes source_dir out_var)
  file(GLOB_RECURSE lsp_srcs "${source_dir}/lsp/*.h" "${source_dir}/lsp/*.cpp")
  vur_scan_includes(found "${VUR_LSP_FOREIGN_INCLUDE}" "${VUR_LSP_ALLOWED_INCLUDE}" ${lsp_srcs})
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

set(VUR_LSP_MESSAGE "the language server includes another front end's headers")
if(CMAKE_SCRIPT_MODE_FILE)
  vur_check_lsp_includes("${VUR_SOURCE_DIR}" found)
  vur_stop_on_includes("${found}" "${VUR_LSP_MESSAGE}")
  return()
endif()

vur_check_lsp_includes("${CMAKE_SOURCE_DIR}/src" found)
vur_stop_on_includes("${found}" "${VUR_LSP_MESSAGE}")

function(vur_add_lsp_layer_test)
  add_test(NAME LspLayer.IncludesOnlyTheCheckOfTheCommandLine
           COMMAND ${CMAKE_COMMAND} -DVUR_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/lsp_layer_check.cmake)
endfunction()
