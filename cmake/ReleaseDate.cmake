# TIMEJOURNAL_RELEASE_DATE (YYYY-MM-DD): the date of the newest entry of packaging/changelog.
# The manual page and the AppStream metadata take their version from the project and their
# date from here, so a release bumps both by its changelog entry alone and neither can
# name an older release. cpack checks that the newest entry is the project's version.

set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
# " -- name <address>  Mon, 14 Dec 2026 12:00:00 +0000", as Debian's changelogs end an entry.
if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry's last line gives no date: \"${trailer}\"")
endif()
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month_name} month)
if(month EQUAL -1)
  message(FATAL_ERROR "packaging/changelog: \"${month_name}\" in \"${trailer}\" is no month")
endif()
math(EXPR month "${month} + 1")
foreach(field day month)
  string(LENGTH "${${field}}" length)
  if(length EQUAL 1)
    set(${field} "0${${field}}")
  endif()
endforeach()
set(TIMEJOURNAL_RELEASE_DATE "${year}-${month}-${day}")
unset(changelog)
unset(trailer)
unset(months)
