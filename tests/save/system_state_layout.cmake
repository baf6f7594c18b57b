# Writes clang's layout of the state record (Game_SystemState) to OUTPUT, for the save tests' check
# of its members, whatever compiler builds the tests. CLANG: clang++; SOURCE: a file that includes
# the record's header and asks its size; INCLUDES: the include folders, separated by "|"; DEPFILE:
# the headers read, for the build to make it again when one changes.
string(REPLACE "|" ";" includes "${INCLUDES}")
list(TRANSFORM includes PREPEND "-I")
execute_process(
  COMMAND "${CLANG}" -std=c++20 ${includes} -fsyntax-only -MD -MF "${DEPFILE}" -MT "${OUTPUT}"
    -Xclang -fdump-record-layouts "${SOURCE}"
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang could not lay out the state record:\n${errors}")
endif()
string(FIND "${dump}" "0 | struct Game_SystemState\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "clang's layouts hold none of Game_SystemState")
endif()
string(SUBSTRING "${dump}" ${start} -1 dump)
string(FIND "${dump}" "[sizeof=" end)
string(SUBSTRING "${dump}" 0 ${end} dump)
file(WRITE "${OUTPUT}" "         ${dump}\n")
