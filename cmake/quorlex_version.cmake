# Derives the build and revision numbers of "1.0.B.R" from one moment: SOURCE_DATE_EPOCH
# when set, else the last commit's time, else now. B = days since 2000-01-01, R = seconds
# since midnight UTC / 2.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(quorlex_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE quorlex_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET RESULT_VARIABLE quorlex_git_result)
    if(NOT quorlex_git_result EQUAL 0)
      set(quorlex_epoch "")
    endif()
  endif()
  if(NOT quorlex_epoch MATCHES "^[0-9]+$")
    string(TIMESTAMP quorlex_epoch "%s" UTC)
  endif()
endif()
math(EXPR quorlex_build "(${quorlex_epoch} - 946684800) / 86400")
math(EXPR quorlex_revision "(${quorlex_epoch} % 86400) / 2")
set(QUORLEX_FULL_VERSION
  "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${quorlex_build}.${quorlex_revision}")
