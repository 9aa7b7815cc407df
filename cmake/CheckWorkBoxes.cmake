# The work tells, the window shows: counts, in every work file, the boxes and questions it opens
# itself (calls of msgbox, showErrorBox, showFailureBox, errorbox/errorBox, askquestion, inputdialog,
# showFailure(s) and dialogs().), and holds each count to the baseline kept in the tree. Work files
# are the files of src/ outside the ui/ folders, src/mainwindow/, src/app/, src/start/ (the program's
# start, which shows what its steps hand back), src/platform/ and src/dialogs/.
#   cmake -DSRC=<the src folder> -DBASELINE=<baseline file> [-DWRITE=1] -P CheckWorkBoxes.cmake
# Fails when a file opens more than its baseline allows (a file not in the baseline allows none), and
# when a file opens fewer than its baseline says: the change that removes boxes lowers the baseline.
# WRITE=1 writes the counts as they are into the baseline, and only when no file rose.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC OR NOT BASELINE)
  message(FATAL_ERROR "SRC and BASELINE must be set")
endif()
get_filename_component(SRC ${SRC} ABSOLUTE)
get_filename_component(BASELINE ${BASELINE} ABSOLUTE)

set(_pattern "(msgbox|showErrorBox|showFailureBox|errorbox|errorBox|askquestion|inputdialog|showFailures?)\\(|dialogs\\(\\)\\.")

# The baseline: "<count><TAB><file>" a line, files relative to SRC; '#' starts a comment line.
set(_allowed_files "")
if(EXISTS ${BASELINE})
  file(STRINGS ${BASELINE} _lines)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT _line MATCHES "^([0-9]+)\t([^\t]+)$")
      message(FATAL_ERROR "${BASELINE}: a line is not \"<count><TAB><file>\": ${_line}")
    endif()
    set(_allowed_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    list(APPEND _allowed_files ${CMAKE_MATCH_2})
  endforeach()
endif()

file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
list(SORT _files)
set(_rose "")
set(_fell "")
set(_counts "")
set(_total 0)
set(_with 0)
set(_allowed_total 0)
foreach(_f IN LISTS _allowed_files)
  math(EXPR _allowed_total "${_allowed_total} + ${_allowed_${_f}}")
endforeach()
list(LENGTH _allowed_files _allowed_with)
foreach(_f IN LISTS _files)
  if(_f MATCHES "^(mainwindow|app|start|platform|dialogs)/" OR _f MATCHES "(^|/)ui/")
    continue()
  endif()
  file(READ ${SRC}/${_f} _text)
  string(REGEX MATCHALL "${_pattern}" _hits "${_text}")
  list(LENGTH _hits _n)
  set(_allowed 0)
  if(DEFINED _allowed_${_f})
    set(_allowed ${_allowed_${_f}})
  endif()
  if(_n GREATER 0)
    string(APPEND _counts "${_n}\t${_f}\n")
    math(EXPR _total "${_total} + ${_n}")
    math(EXPR _with "${_with} + 1")
  endif()
  if(_n GREATER _allowed)
    string(APPEND _rose "  ${_f}: ${_n}, the baseline allows ${_allowed}\n")
  elseif(_n LESS _allowed)
    string(APPEND _fell "  ${_f}: ${_n}, the baseline still says ${_allowed}\n")
  endif()
  list(REMOVE_ITEM _allowed_files ${_f})
endforeach()
foreach(_gone IN LISTS _allowed_files)
  string(APPEND _fell "  ${_gone}: no longer a work file, the baseline still says ${_allowed_${_gone}}\n")
endforeach()

message(STATUS "Boxes and questions opened from work files: ${_total} in ${_with} files "
               "(baseline ${_allowed_total} in ${_allowed_with})")
set(_problems "")
if(_rose)
  string(APPEND _problems "These work files open more boxes or questions than the baseline allows. The work "
                          "returns what the seller must be told (a Failure in its result) and the command in ui/ "
                          "shows it; a question is asked by the command before the run or handed in as an asker "
                          "(docs/architecture.md, \"The work tells, the window shows\"):\n${_rose}")
endif()
if(WRITE AND NOT _rose)
  file(WRITE ${BASELINE}
    "# Boxes and questions each work file may open itself, checked by the ctest work_opens_no_box\n"
    "# (cmake/CheckWorkBoxes.cmake). Only ever lowered: the change that moves a file's boxes to its\n"
    "# command in ui/ writes the new counts with\n"
    "#   cmake -DSRC=src -DBASELINE=tests/boxcheck/baseline.txt -DWRITE=1 -P cmake/CheckWorkBoxes.cmake\n"
    "# A box that stays in the work says why beside its call.\n"
    "${_counts}")
  message(STATUS "Wrote ${BASELINE}")
elseif(_fell)
  string(APPEND _problems "These work files open fewer boxes or questions than the baseline says: lower the "
                          "baseline in this change (cmake -DSRC=src -DBASELINE=${BASELINE} -DWRITE=1 -P "
                          "cmake/CheckWorkBoxes.cmake writes the counts as they are):\n${_fell}")
endif()
if(_problems)
  message(FATAL_ERROR "${_problems}")
endif()
