# The simulator shares no code with the program: no file of sim/ includes a header of src/, and no
# target of sim/ links a library of src/. Run as
#   cmake -DSIM_DIR=<sim tree> -DSRC_DIR=<src tree> "-DSRC_TARGETS=<target>;..." "-DLINKED=<target>: <item>;..."
#         -P CheckSimIndependent.cmake
# SRC_TARGETS names every target src/ defines; LINKED holds what each sim target links, directly or
# through others, as "<target>: <item>" (bm_link_closure in BmHelpers.cmake gathers it when configuring).
cmake_minimum_required(VERSION 3.25)
foreach(_var SIM_DIR SRC_DIR)
  if(NOT ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()
get_filename_component(_root ${SRC_DIR} DIRECTORY)
get_filename_component(_sim_name ${SIM_DIR} NAME)
file(GLOB _src_folders RELATIVE ${SRC_DIR} LIST_DIRECTORIES true ${SRC_DIR}/*)
set(_offences "")

# Includes: a header found under src/ from the including file's folder, the project's root or src/
# itself, or one named by a folder of src/ (the program's generated headers live in the build tree).
file(GLOB_RECURSE _files RELATIVE ${SIM_DIR} ${SIM_DIR}/*.cpp ${SIM_DIR}/*.h)
list(SORT _files)
foreach(_file IN LISTS _files)
  get_filename_component(_dir ${SIM_DIR}/${_file} DIRECTORY)
  file(STRINGS ${SIM_DIR}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" _header "${_line}")
    set(_from_src FALSE)
    foreach(_base ${_dir} ${_root} ${SRC_DIR})
      get_filename_component(_path ${_header} ABSOLUTE BASE_DIR ${_base})
      string(FIND "${_path}/" "${SRC_DIR}/" _at)
      if(_at EQUAL 0 AND EXISTS ${_path})
        set(_from_src TRUE)
      endif()
    endforeach()
    string(REGEX REPLACE "/.*$" "" _first "${_header}")
    if(_from_src OR (_header MATCHES "/" AND _first IN_LIST _src_folders))
      string(STRIP "${_line}" _line)
      string(APPEND _offences "  ${_sim_name}/${_file} includes a header of the program: ${_line}\n")
    endif()
  endforeach()
endforeach()

# Links: any target of src/, or a library file of one (libbm_...), anywhere in what a sim target links.
foreach(_entry IN LISTS LINKED)
  string(REGEX REPLACE "^([^:]*): (.*)$" "\\1" _target "${_entry}")
  string(REGEX REPLACE "^([^:]*): (.*)$" "\\2" _item "${_entry}")
  get_filename_component(_name "${_item}" NAME)
  if(_item IN_LIST SRC_TARGETS OR _name MATCHES "^libbm_")
    string(APPEND _offences "  ${_target} links the program's ${_item}\n")
  endif()
endforeach()

if(_offences)
  message(FATAL_ERROR "The simulator uses the program's code; it must keep its own (Qt and cpp-httplib "
                      "are allowed):\n${_offences}")
endif()
message(STATUS "The simulator shares no code with the program (${SIM_DIR})")
