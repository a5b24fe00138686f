# Installs the build tree into PREFIX and checks the desktop integration:
# the desktop entry validates, the icon it names is installed in the hicolor
# theme, scalable and at 16, 32, 48 and 256 pixels, and every program of PROGRAMS
# (comma-separated) is installed in BINDIR.
#
# cmake -D BUILD_DIR=... -D PREFIX=... -D BINDIR=bin -D DATADIR=share
#       -D PROGRAMS=velmora-solve,velmora -D VALIDATE=desktop-file-validate
#       -P install_check.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(missing "")
macro(expect path)
  if(NOT EXISTS "${PREFIX}/${path}")
    list(APPEND missing "${path}")
  endif()
endmacro()

set(entry "${DATADIR}/applications/org.velmora.Velmora.desktop")
if(NOT EXISTS "${PREFIX}/${entry}")
  message(FATAL_ERROR "no desktop entry at ${PREFIX}/${entry}")
endif()
execute_process(COMMAND "${VALIDATE}" "${PREFIX}/${entry}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed desktop entry does not validate:\n${out}")
endif()

# The icon the entry names must be the one installed.
file(STRINGS "${PREFIX}/${entry}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  expect("${BINDIR}/${program}")
endforeach()
expect("${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
foreach(size 16 32 48 256)
  expect("${DATADIR}/icons/hicolor/${size}x${size}/apps/${icon}.png")
endforeach()

if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "not installed under ${PREFIX}:\n  ${text}")
endif()
message(STATUS "installed: entry, icon ${icon}, programs ${programs}")
