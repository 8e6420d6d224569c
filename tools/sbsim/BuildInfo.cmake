# Writes BuildInfo.cpp (see src/BuildInfo.h) with the commit the source tree is at; run at every
# build, it touches the file only when what it says changed.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -DBUILD_TYPE=... -P BuildInfo.cmake
set(commit unknown)
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND head)
        set(commit ${head})
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
            OUTPUT_VARIABLE changes ERROR_QUIET)
        if(changes)
            string(APPEND commit " + changes")
        endif()
    endif()
endif()
if(NOT BUILD_TYPE)
    set(BUILD_TYPE "unnamed")
endif()
set(text "// Written by BuildInfo.cmake at build time.\n#include \"BuildInfo.h\"\n\nnamespace sbsim {\n\nconst char* const buildVersion = \"${VERSION}\";\nconst char* const buildCommit = \"${commit}\";\nconst char* const buildType = \"${BUILD_TYPE}\";\n\n}\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
