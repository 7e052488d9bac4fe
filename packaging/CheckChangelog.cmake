# Read by cpack before it packs: a package whose changelog does not begin with its own
# version would tell its users about some other release.

file(READ "${CPACK_TIMEJOURNAL_CHANGELOG}" head LIMIT 200)
string(REGEX MATCH "^[^\n]*" first_line "${head}")
string(REPLACE "." "\\." version_pattern "${CPACK_PACKAGE_VERSION}")
if(NOT first_line MATCHES "^${CPACK_PACKAGE_NAME} \\(${version_pattern}\\) ")
  message(FATAL_ERROR
    "packaging/changelog begins with \"${first_line}\", but the package's version is "
    "${CPACK_PACKAGE_VERSION}: add an entry for ${CPACK_PACKAGE_VERSION} at the top.")
endif()
