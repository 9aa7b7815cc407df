# Fails when a file of a work library includes a window header. The windows (every ui/ folder of
# src/) sit above the work; the main window's library and the program's start sit above them.
#   cmake -DSRC=<the src folder> -P workincludes.cmake
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
set(_bad "")
foreach(_f IN LISTS _files)
  if(_f MATCHES "^(mainwindow|app)/" OR _f MATCHES "/ui/")
    continue()
  endif()
  file(STRINGS ${SRC}/${_f} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/ui/")
  if(_hits)
    list(APPEND _bad "${_f}: ${_hits}")
  endif()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "These work files include a window header:\n${_text}")
endif()
