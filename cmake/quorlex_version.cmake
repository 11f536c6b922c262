# The version of everything quorlex builds, "1.0.B.R": the release, then the build and
# revision numbers of one moment. The moment is SOURCE_DATE_EPOCH when set, else the last
# commit's time, else the time the source tree's CMakeLists.txt was last changed (a copy
# of the tree without its history), so that two runs over the same sources agree. B = days
# since 2000-01-01, R = seconds since midnight UTC / 2.
#
# Included by the build before project(); run as a script it prints the version, which is
# how the Python distribution gets it:
#   cmake -P cmake/quorlex_version.cmake
set(QUORLEX_RELEASE 1.0)

get_filename_component(quorlex_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(quorlex_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(quorlex_epoch "")
  find_program(QUORLEX_GIT git)
  if(QUORLEX_GIT)
    execute_process(COMMAND ${QUORLEX_GIT} log -1 --format=%ct
      WORKING_DIRECTORY ${quorlex_source_dir}
      OUTPUT_VARIABLE quorlex_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET RESULT_VARIABLE quorlex_git_result)
    if(NOT quorlex_git_result EQUAL 0)
      set(quorlex_epoch "")
    endif()
  endif()
  if(NOT quorlex_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${quorlex_source_dir}/CMakeLists.txt quorlex_epoch "%s" UTC)
  endif()
endif()
if(NOT quorlex_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${quorlex_epoch}', not a number of seconds")
endif()
math(EXPR quorlex_build "(${quorlex_epoch} - 946684800) / 86400")
math(EXPR quorlex_revision "(${quorlex_epoch} % 86400) / 2")
set(QUORLEX_FULL_VERSION "${QUORLEX_RELEASE}.${quorlex_build}.${quorlex_revision}")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${QUORLEX_FULL_VERSION}")
endif()
