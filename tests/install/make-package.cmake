# Makes the Debian package the package tests read: once per test run, as the
# ctest fixture they require, so that only ctest's own timeout bounds it.
# cpack works in a folder of its own and the package is then moved into
# place in one step, so a reader never meets half a package, nor a second run
# in the same build folder a package it is still writing.
#   cmake -DCPACK=… -DCONFIG=…/CPackConfig.cmake -DPACKAGE=…/vellumark.deb -P make-package.cmake
get_filename_component(folder "${PACKAGE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(RANDOM LENGTH 10 tag)
set(work "${folder}/making-${tag}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${work}" RESULT_VARIABLE packed)
file(GLOB made "${work}/*.deb")
list(LENGTH made count)
if(NOT packed EQUAL 0 OR NOT count EQUAL 1)
  file(REMOVE_RECURSE "${work}")
  message(FATAL_ERROR "cpack did not make one package (exit ${packed}): ${made}")
endif()
file(RENAME "${made}" "${PACKAGE}")
file(REMOVE_RECURSE "${work}")
