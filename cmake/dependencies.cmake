# A library the build needs is looked for without REQUIRED, so that a missing one stops
# configuring with the name of the Debian package to install rather than a search path.
function(nucleolus_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package ${package} "
                        "(tools/install-dependencies installs every package the build needs)")
  endif()
endfunction()
