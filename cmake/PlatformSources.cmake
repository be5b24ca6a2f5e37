# Platform code lives in files of its own per facility: <Facility>Win.cpp for Windows and
# <Facility>Posix.cpp for everything else. This drops the other platform's files from a source list.
function(dravik_platform_sources var)
  set(kept ${${var}})
  if(WIN32)
    list(FILTER kept EXCLUDE REGEX "Posix\\.cpp$")
  else()
    list(FILTER kept EXCLUDE REGEX "Win\\.cpp$")
  endif()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
