# A version resource and the program's icon in each Windows program, compiled by MinGW's windres
# (CMake's RC language): Explorer's properties, the task manager and the list of installed
# programs show them. Elsewhere the function does nothing.
set(VELTHORN_PUBLISHER "Velthorn" CACHE STRING "The publisher named in the programs and the installer")

# The icon, 16, 32 and 48 pixels, as packaging/make-icon.sh draws it (netpbm and icoutils): kept
# in the repository, so that a build on Windows itself needs no such tools.
set(VELTHORN_ICON ${CMAKE_SOURCE_DIR}/packaging/velthorn.ico)
if(WIN32)
  enable_language(RC)
endif()

function(velthorn_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(VELTHORN_RC_NAME ${target})
  set(VELTHORN_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/velthorn.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler reads the icon; the build does not learn that from the file itself.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VELTHORN_ICON})
endfunction()
