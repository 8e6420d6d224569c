# Builds the Debian package of the build tree into PACKAGE_DIR (made afresh) and runs lintian on
# it: the test fails on any error or warning lintian reports, and shows what it said.
#   cmake -DBUILD_DIR=... -DPACKAGE_DIR=... -P PackageLintian.cmake
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
execute_process(COMMAND cpack -G DEB -B "${PACKAGE_DIR}" -D "CPACK_OUTPUT_FILE_PREFIX=${PACKAGE_DIR}"
    WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE packed OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs "${PACKAGE_DIR}/nimbrel_*_amd64.deb" "${PACKAGE_DIR}/nimbrel_*.deb")
list(REMOVE_DUPLICATES debs)
list(LENGTH debs count)
if(NOT packed EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages (status ${packed}): ${out} ${err}")
endif()
# What cpack staged is not needed once the package is made.
file(REMOVE_RECURSE "${PACKAGE_DIR}/_CPack_Packages")

find_program(LINTIAN lintian)
if(NOT LINTIAN)
    message(FATAL_ERROR "lintian is not installed (scripts/setup.sh installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --no-cfg --display-level ">=warning" ${debs}
    RESULT_VARIABLE linted OUTPUT_VARIABLE said ERROR_VARIABLE complained)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${said}")
if(findings OR NOT linted EQUAL 0)
    message(FATAL_ERROR "lintian (status ${linted}) says:\n${said}${complained}")
endif()
message(STATUS "lintian has nothing to say about ${debs}")
