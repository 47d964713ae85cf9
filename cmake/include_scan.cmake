# What the layer checks share: the #include lines of source files that a pattern forbids, and the
# stop that names them.

# The lines of the files that match pattern and not allowed (when allowed is not ""), each as
# "FILE: LINE".
function(vur_scan_includes out_var pattern allowed)
  set(found "")
  foreach(src ${ARGN})
    file(STRINGS "${src}" hits REGEX "${pattern}")
    foreach(hit ${hits})
      if(allowed STREQUAL "" OR NOT hit MATCHES "${allowed}")
        list(APPEND found "${src}: ${hit}")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Stops the configuration (or the check run as a script) with the message and every line found.
function(vur_stop_on_includes found message)
  if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "${message}:\n${found}")
  endif()
endfunction()

# vur_scan_includes for one rule of a layer check, each line found prefixed with what the rule
# forbids, so that one stop can name the lines of several rules.
function(vur_scan_rule out_var rule pattern allowed)
  vur_scan_includes(hits "${pattern}" "${allowed}" ${ARGN})
  set(found "")
  foreach(hit ${hits})
    list(APPEND found "${rule}: ${hit}")
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()
