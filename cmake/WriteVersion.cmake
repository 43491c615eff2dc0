# Writes the program version into OUTPUT (a C++ source) at every build: the
# project version, and the git description when the sources are a git checkout.
# The file is replaced only when the text changes, so an unchanged version
# rebuilds nothing.
#   cmake -DVERSION=3.50 -DSOURCE_DIR=... -DOUTPUT=.../Version.cpp -P WriteVersion.cmake
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --tags
    OUTPUT_VARIABLE described RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND NOT described STREQUAL "")
    set(text "${VERSION} (git ${described})")
  endif()
endif()
set(content "// Written by cmake/WriteVersion.cmake at build time.\n#include \"platform/Version.h\"\n\nconst char* ProgramVersion() { return \"${text}\"; }\nconst char* PackageVersion() { return \"${VERSION}\"; }\n")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
