# Writes the ctest file of one test program: a ctest test for each of its test suites, run in a
# process of its own (`--gtest_filter=Suite.*`), named PROGRAM:Suite. A process a suite and not a
# test: most tests take less time than a sanitized process takes to start, and the shuffled runs
# already run every test in one process with the others. Each suite writes its result as XML
# into XML_FOLDER, from which the test command counts the tests.
# Called after the program is built: cmake -D PROGRAM=... -D OUTPUT=... -D WORKING_DIRECTORY=...
#   -D XML_FOLDER=... -D SOURCE_FOLDER=(tests/ of the sources) -P gtest_suites.cmake
set(environment "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;FONTCONFIG_FILE=${SOURCE_FOLDER}/support/fonts.conf"
  "LSAN_OPTIONS=suppressions=${SOURCE_FOLDER}/lsan_suppressions.txt")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
# Suite lines start in the first column and end with a dot (a typed or parameterised suite adds a
# comment after it); test lines are indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suite_lines "${listing}")
set(content "")
foreach(line IN LISTS suite_lines)
  string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${line}")
  string(REPLACE "/" "-" xml_name "${suite}")
  string(APPEND content
    "add_test([==[${program_name}:${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]"
    " [==[--gtest_output=xml:${XML_FOLDER}/${program_name}.${xml_name}.xml]==])\n"
    "set_tests_properties([==[${program_name}:${suite}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] ENVIRONMENT [==[${environment}]==])\n")
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${content}")
