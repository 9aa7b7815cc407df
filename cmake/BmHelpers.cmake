# One static library per src/ folder: every .cpp/.h/.ui of the folder, found at configure time, and
# the files under its data/ folder as resources under ":/<folder>/". SOURCES lists the files
# instead, for a folder that is split into several libraries by what they link.
function(bm_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _src)
    set(_data "")
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    file(GLOB_RECURSE _data CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/*)
  endif()
  if(NOT _src)
    # A folder whose subsystem is not written yet still gives a library, so that the layers link.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/bm_${name}_empty.cpp "")
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/bm_${name}_empty.cpp)
  endif()
  add_library(bm_${name} STATIC ${_src})
  if(_data)
    qt_add_resources(bm_${name} "bm_${name}_data" PREFIX "/${name}" BASE ${CMAKE_CURRENT_SOURCE_DIR}/data
      FILES ${_data})
  endif()
  # The headers of windows include the code generated from their .ui files, so users of the
  # library see the generated headers too.
  target_include_directories(bm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
    ${CMAKE_CURRENT_BINARY_DIR}/bm_${name}_autogen/include)
  target_link_libraries(bm_${name} PUBLIC ${ARG_LIBS})
endfunction()

# A feature's windows (its ui/ folder: the .ui files, the window classes and the commands that drive
# a window) go into the one windows library, defined by bm_add_windows_library once every feature
# folder has given its own. LIBS: the work libraries those windows call.
function(bm_add_windows)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.ui)
  set_property(GLOBAL APPEND PROPERTY BM_WINDOWS_SOURCES ${_src})
  set_property(GLOBAL APPEND PROPERTY BM_WINDOWS_LIBS ${ARG_LIBS})
endfunction()

# bm_windows: every window of the features, above every work library; the only library of the
# features that links the platform's widgets, printing dialogs and browser engine.
function(bm_add_windows_library)
  get_property(_src GLOBAL PROPERTY BM_WINDOWS_SOURCES)
  get_property(_libs GLOBAL PROPERTY BM_WINDOWS_LIBS)
  add_library(bm_windows STATIC ${_src})
  target_include_directories(bm_windows PUBLIC ${PROJECT_SOURCE_DIR}/src
    ${CMAKE_CURRENT_BINARY_DIR}/bm_windows_autogen/include)
  target_link_libraries(bm_windows PUBLIC ${_libs} bm_platform)
endfunction()

# Fails the configuration when a .cpp/.h of the current folder is in none of the given lists, so
# that a file added to a split folder is placed in a library on purpose.
function(bm_check_all_listed)
  file(GLOB _all RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(REMOVE_ITEM _all ${ARGN})
  if(_all)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: list these files in a library of its CMakeLists.txt: ${_all}")
  endif()
endfunction()

# One GoogleTest executable per src/ folder: every .cpp under tests/<folder>.
function(bm_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(test_${folder} ${_src})
  target_link_libraries(test_${folder} PRIVATE ${ARG_LIBS} bm_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(test_${folder} PRIVATE BM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data")
  add_test(NAME ${folder} COMMAND test_${folder})
  # The label names the test program, so that one program's runs can be chosen (scripts/sanitize).
  set_tests_properties(${folder} PROPERTIES TIMEOUT 900 LABELS test_${folder}
    ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1;QT_QPA_PLATFORM=offscreen")
endfunction()

# Everything `target` links, directly or through the targets it links, as "<target>: <item>" in
# `out` (an item is a target name or a library file; generator expressions are looked through for
# the target names in them). For the check that the simulator links nothing of the program.
function(bm_link_closure target out)
  set(_seen "")
  set(_items "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX MATCHALL "[A-Za-z0-9_.+/-]+(::[A-Za-z0-9_.+-]+)*" _names "${_link}")
      foreach(_name IN LISTS _names)
        if(TARGET ${_name})
          list(APPEND _items "${target}: ${_name}")
          list(APPEND _todo ${_name})
        elseif(_name MATCHES "libbm_")
          list(APPEND _items "${target}: ${_name}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES _items)
  set(${out} ${_items} PARENT_SCOPE)
endfunction()

# Every target defined in `dir` and the folders below it.
function(bm_targets_below dir out)
  get_directory_property(_targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(_subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    bm_targets_below(${_sub} _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()
