# The linker keeps the floors: no work library (the core, every feature's work, the start's steps)
# links a widget, printing-dialog or browser-engine library, directly or through another library.
#   cmake "-DLINKED=<target>: <linked>;..." -P CheckWorkLinks.cmake
# LINKED lists, for each work library, every library it links through any path (bm_link_closure).
cmake_minimum_required(VERSION 3.25)
set(_window_libraries "Qt6::Widgets" "Qt6::PrintSupport" "Qt6::WebEngineWidgets" "Qt6::WebEngineCore"
  "bm_platform_ui" "bm_platform_browser" "bm_platform" "bm_windows" "bm_mainwindow" "bm_appstart")
set(_found "")
foreach(_item IN LISTS LINKED)
  if(NOT _item MATCHES "^([^:]+): (.+)$")
    continue()
  endif()
  set(_target ${CMAKE_MATCH_1})
  set(_linked ${CMAKE_MATCH_2})
  if(_linked IN_LIST _window_libraries)
    list(APPEND _found "${_target} links ${_linked}")
  endif()
endforeach()
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "A work library links a window library (only bm_windows, bm_mainwindow and "
    "bm_appstart may):\n  ${_text}")
endif()
message(STATUS "No work library links a window library")
