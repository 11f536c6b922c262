# quorlex_warnings(target): the warning set every quorlex target is built with.
function(quorlex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(QUORLEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
