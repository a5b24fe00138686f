# Install and uninstall for `make install` and `make uninstall`, so that
# uninstall removes exactly what install put in place.
#
#   cmake -D ACTION=install   -D BUILD_DIR=<build> -D PREFIX=<folder> -D RECORD=<file> -P InstallTree.cmake
#   cmake -D ACTION=uninstall -D RECORD=<file> -P InstallTree.cmake
#
# install: `cmake --install` of BUILD_DIR into PREFIX (an absolute path). RECORD
# (which `make install` keeps under PREFIX) then lists every file the install
# wrote ("F <path>") and every folder it had to create for them ("D <path>"),
# PREFIX and its parents included when they were missing. An install over an
# earlier one adds to its record. Nothing of it stays in BUILD_DIR: run as root,
# a root-owned file there would break the user's next build or install.
#
# uninstall: removes the recorded files, then each recorded folder that is
# empty by then, deepest first, and finally RECORD itself. Files and folders
# that were there before the install are left alone, even when the install
# wrote into them. A recorded file that cannot be removed fails the uninstall
# and is named, and the record stays for another try.
cmake_minimum_required(VERSION 3.25)

function(read_record files_var dirs_var)
  set(files "")
  set(dirs "")
  if(EXISTS "${RECORD}")
    file(STRINGS "${RECORD}" lines)
    foreach(line IN LISTS lines)
      string(SUBSTRING "${line}" 2 -1 path)
      if(line MATCHES "^F ")
        list(APPEND files "${path}")
      elseif(line MATCHES "^D ")
        list(APPEND dirs "${path}")
      endif()
    endforeach()
  endif()
  set(${files_var} "${files}" PARENT_SCOPE)
  set(${dirs_var} "${dirs}" PARENT_SCOPE)
endfunction()

if(ACTION STREQUAL "install")
  if(NOT IS_ABSOLUTE "${PREFIX}")
    message(FATAL_ERROR "PREFIX must be an absolute path, not \"${PREFIX}\"")
  endif()
  # Step 1: which files the install will write, from a trial install into a
  # scratch folder (DESTDIR), so the folders it will create are known before
  # it creates them.
  set(stage "${BUILD_DIR}/install-stage")
  file(REMOVE_RECURSE "${stage}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                          --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  file(REMOVE "${BUILD_DIR}/install_manifest.txt")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${err}")
  endif()
  file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
  file(REMOVE_RECURSE "${stage}")

  # Step 2: the folders that do not exist yet, from each file's folder up to
  # the first one that does.
  read_record(files created)
  foreach(path IN LISTS staged)
    set(path "/${path}")
    list(APPEND files "${path}")
    get_filename_component(dir "${path}" DIRECTORY)
    while(NOT EXISTS "${dir}")
      list(APPEND created "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_DUPLICATES created)

  # Step 3: the real install, then the record.
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE rc)
  # `cmake --install` lists what it wrote in the build folder too; the record
  # is ours.
  file(REMOVE "${BUILD_DIR}/install_manifest.txt")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
  endif()
  set(text "")
  foreach(path IN LISTS files)
    string(APPEND text "F ${path}\n")
  endforeach()
  foreach(dir IN LISTS created)
    string(APPEND text "D ${dir}\n")
  endforeach()
  file(WRITE "${RECORD}" "${text}")
  message(STATUS "Recorded for uninstall: ${RECORD}")

elseif(ACTION STREQUAL "uninstall")
  if(NOT EXISTS "${RECORD}")
    message(FATAL_ERROR "nothing to uninstall: no record of an install at ${RECORD}")
  endif()
  read_record(files dirs)
  set(kept "")
  foreach(path IN LISTS files)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing: ${path}")
      file(REMOVE "${path}")
      if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        list(APPEND kept "${path}")
      endif()
    endif()
  endforeach()
  if(kept)
    list(JOIN kept "\n  " named)
    message(FATAL_ERROR "could not remove (no permission? try with sudo):\n  ${named}")
  endif()
  # The record may lie in a recorded folder: it goes before the folders.
  file(REMOVE "${RECORD}")
  # Deepest first: a longer path sorts after its parent, so reverse order.
  list(SORT dirs)
  list(REVERSE dirs)
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY "${dir}")
      file(GLOB left "${dir}/*" "${dir}/.*")
      if(NOT left)
        message(STATUS "Removing: ${dir}/")
        file(REMOVE_RECURSE "${dir}")
      endif()
    endif()
  endforeach()

else()
  message(FATAL_ERROR "ACTION must be install or uninstall")
endif()
