# Writes the header of record column key constants from the record column table. Run as a script:
#   cmake -DTABLE=<recordcolumns.tsv> -DHEADER=<recordcolumnkeys.h> -P recordcolumnkeys.cmake
#
# Name rule: the key is cut into words at every character that is neither a letter nor a digit,
# "#" counting as the word "Number"; each word keeps its letters with the first one upper-cased,
# and the words are joined: "Item #" -> ItemNumber, "Current Bid" -> CurrentBid, "eBay Fees" ->
# EBayFees, "UserID" -> UserID, "ES" -> ES. A name that would start with a digit gets "Col" in
# front. Two keys that give the same name stop the build.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${TABLE}" _lines ENCODING UTF-8)
set(_constants "")
set(_all "")
set(_names "")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  string(FIND "${_line}" "\t" _tab)
  if(_tab LESS 1)
    message(FATAL_ERROR "${TABLE}: a line without a key: ${_line}")
  endif()
  string(SUBSTRING "${_line}" 0 ${_tab} _key)
  if(_key MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${TABLE}: a key with a quote or a backslash: ${_key}")
  endif()
  string(REPLACE "#" " Number " _spaced "${_key}")
  string(REGEX MATCHALL "[A-Za-z0-9]+" _words "${_spaced}")
  set(_name "")
  foreach(_word IN LISTS _words)
    string(SUBSTRING "${_word}" 0 1 _first)
    string(SUBSTRING "${_word}" 1 -1 _rest)
    string(TOUPPER "${_first}" _first)
    string(APPEND _name "${_first}${_rest}")
  endforeach()
  if(_name STREQUAL "")
    message(FATAL_ERROR "${TABLE}: the key \"${_key}\" gives no name")
  endif()
  if(_name MATCHES "^[0-9]")
    set(_name "Col${_name}")
  endif()
  if(_name IN_LIST _names)
    message(FATAL_ERROR "${TABLE}: two keys give the name ${_name}")
  endif()
  list(APPEND _names "${_name}")
  string(APPEND _constants "inline constexpr QStringView ${_name} = u\"${_key}\";\n")
  string(APPEND _all "    ${_name},\n")
  math(EXPR _count "${_count} + 1")
endforeach()

set(_text "// Written by cmake/recordcolumnkeys.cmake from src/core/data/recordcolumns.tsv at build time.
#pragma once

#include <QStringView>

#include <array>

// The record column keys, one constant per key of the column table, named by the rule in
// cmake/recordcolumnkeys.cmake (\"Item #\" is bm::col::ItemNumber). A key spelt wrong in the code
// does not compile.
namespace bm::col {

${_constants}
// Every key, in the table's order.
inline constexpr std::array<QStringView, ${_count}> kAll = {
${_all}};

} // namespace bm::col
")
# Rewritten only when it changes, so that a touched table alone rebuilds nothing.
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${HEADER}" "${_text}")
