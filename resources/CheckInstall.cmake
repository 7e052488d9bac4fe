# Installs the whole build tree into a scratch prefix and checks that the pieces
# a Linux desktop needs to list and start the program land where it looks.
# Expects: BUILD_DIR, PREFIX, CONFIG (may be empty), BINDIR, DATADIR, APP_ID,
# CHECK_BINARY.

file(REMOVE_RECURSE "${PREFIX}")

set(config_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (exit status ${result}).")
endif()

set(problems "")
macro(stop_on_problems)
  if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "Install layout is wrong:\n  ${problems}")
  endif()
endmacro()
macro(expect_file path)
  if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
    list(APPEND problems "missing ${path}")
  endif()
endmacro()

set(desktop "${DATADIR}/applications/${APP_ID}.desktop")
set(metainfo "${DATADIR}/metainfo/${APP_ID}.metainfo.xml")
expect_file("${desktop}")
expect_file("${metainfo}")
stop_on_problems()

# The desktop file names the icon and the program by bare name; both must
# resolve inside the installed tree, or menus show a blank icon or cannot start it.
file(STRINGS "${PREFIX}/${desktop}" icon_line REGEX "^Icon=")
file(STRINGS "${PREFIX}/${desktop}" exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec_line}")
if(icon STREQUAL "" OR exec STREQUAL "")
  message(FATAL_ERROR "${desktop} lacks Icon= or Exec=.")
endif()

foreach(size 16 32 48 64 128 256)
  expect_file("${DATADIR}/icons/hicolor/${size}x${size}/apps/${icon}.png")
endforeach()
expect_file("${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
if(CHECK_BINARY)
  expect_file("${BINDIR}/${exec}")
endif()

# Software centres join the metainfo to the desktop file through <launchable>.
file(READ "${PREFIX}/${metainfo}" metainfo_text)
if(NOT metainfo_text MATCHES "<launchable type=\"desktop-id\">${APP_ID}\\.desktop</launchable>")
  list(APPEND problems "${metainfo} does not launch ${APP_ID}.desktop")
endif()

stop_on_problems()
