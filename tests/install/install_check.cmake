# Installs the build tree as `make install` does into a fresh prefix under
# WORK, checks what landed, then uninstalls as `make uninstall` does and checks
# that exactly the install's files and folders went.
#
# Before the install, the prefix already holds one file in a folder the
# install also writes to (share/applications); it and its folders must stay.
# After the install: the desktop entry validates and names the icon that is
# installed, scalable and at 16, 32, 48 and 256 pixels; both programs, the
# software-centre entry and both manual pages are in place.
#
# cmake -D BUILD_DIR=... -D WORK=... -D INSTALL_TREE=.../InstallTree.cmake
#       -D BINDIR=bin -D DATADIR=share -D MANDIR=share/man
#       -D VALIDATE=desktop-file-validate -P install_check.cmake

file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/usr")
set(record "${WORK}/install_record.txt")
set(earlier "${prefix}/${DATADIR}/applications/earlier.desktop")
file(WRITE "${earlier}" "[Desktop Entry]\n")

function(run action)
  execute_process(COMMAND "${CMAKE_COMMAND}" -D ACTION=${action} -D BUILD_DIR=${BUILD_DIR} -D PREFIX=${prefix}
                          -D RECORD=${record} -P "${INSTALL_TREE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${action} failed (${rc}):\n${out}")
  endif()
endfunction()

# Every file and folder under WORK, relative to it.
function(tree var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${WORK}" "${WORK}/*")
  list(SORT entries)
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()

tree(before)
run(install)

# Step 1: the layout.
set(missing "")
macro(expect path)
  if(NOT EXISTS "${prefix}/${path}")
    list(APPEND missing "${path}")
  endif()
endmacro()
set(entry "${DATADIR}/applications/org.velmora.Velmora.desktop")
if(NOT EXISTS "${prefix}/${entry}")
  message(FATAL_ERROR "no desktop entry at ${prefix}/${entry}")
endif()
execute_process(COMMAND "${VALIDATE}" "${prefix}/${entry}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed desktop entry does not validate:\n${out}")
endif()
# The icon the entry names must be the one installed.
file(STRINGS "${prefix}/${entry}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
foreach(program velmora velmora-solve)
  expect("${BINDIR}/${program}")
  expect("${MANDIR}/man1/${program}.1.gz")
endforeach()
expect("${DATADIR}/metainfo/org.velmora.Velmora.metainfo.xml")
expect("${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
foreach(size 16 32 48 256)
  expect("${DATADIR}/icons/hicolor/${size}x${size}/apps/${icon}.png")
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "not installed under ${prefix}:\n  ${text}")
endif()

# Nothing of the install stays in the build folder: run as root, a root-owned
# file there broke the user's next install, package or test run.
if(EXISTS "${BUILD_DIR}/install_manifest.txt")
  message(FATAL_ERROR "the install left ${BUILD_DIR}/install_manifest.txt in the build folder")
endif()

# An uninstall that may not remove the files (as root: run as nobody) fails,
# names them, and keeps the record for another try.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(SETPRIV setpriv)
if(uid STREQUAL "0" AND SETPRIV)
  execute_process(COMMAND "${SETPRIV}" --reuid=65534 --regid=65534 --clear-groups "${CMAKE_COMMAND}"
                          -D ACTION=uninstall -D RECORD=${record} -P "${INSTALL_TREE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0 OR NOT out MATCHES "could not remove" OR NOT out MATCHES "bin/velmora")
    message(FATAL_ERROR "an uninstall without permission did not fail and name the files (${rc}):\n${out}")
  endif()
  if(NOT EXISTS "${record}" OR NOT EXISTS "${prefix}/${BINDIR}/velmora")
    message(FATAL_ERROR "a failed uninstall removed the record or the files")
  endif()
endif()

# Step 2: uninstall leaves the tree as it was before the install, the record
# of the install included.
run(uninstall)
tree(after)
if(NOT after STREQUAL before)
  list(JOIN before "\n  " was)
  list(JOIN after "\n  " is)
  message(FATAL_ERROR "uninstall left another tree than the install found.\nbefore:\n  ${was}\nafter:\n  ${is}")
endif()
message(STATUS "installed and uninstalled: entry, icon ${icon}, programs, metainfo, manual pages")
