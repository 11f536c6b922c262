# Checks that each layer of the library sees only the folders it may include: runtime/
# nothing of ours; core/ the runtime; service/ the core and the runtime; none of them
# tools/, server/ or python/. Each header below is preprocessed with the include folders
# the layer's target is really compiled with.
# Usage: cmake -DCOMPILER=CXX -DINCLUDES_runtime=DIR|... -DINCLUDES_core=...
#          -DINCLUDES_service=... -DSCRATCH=DIR -P layers_test.cmake
set(allowed_runtime runtime)
set(allowed_core core runtime)
set(allowed_service service core runtime)
# One header of each folder.
set(header_runtime runtime/string.h)
set(header_core core/wordvane.h)
set(header_service service/thesaurus.h)
set(header_tools tools/status.h)
set(header_server server/log.h)
set(header_python python/quorlex_module.cc)

file(MAKE_DIRECTORY ${SCRATCH})
set(failures "")
foreach(layer runtime core service)
  string(REPLACE "|" ";" includes "${INCLUDES_${layer}}")
  list(TRANSFORM includes PREPEND -I)
  foreach(folder runtime core service tools server python)
    set(probe ${SCRATCH}/${layer}_includes_${folder}.cc)
    file(WRITE ${probe} "#include \"${header_${folder}}\"\n")
    execute_process(COMMAND ${COMPILER} -std=c++17 -E ${includes} ${probe}
      OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE result)
    list(FIND allowed_${layer} ${folder} at)
    if(at EQUAL -1)
      if(result EQUAL 0)
        string(APPEND failures "${layer}/ may include ${header_${folder}}\n")
      elseif(NOT errors MATCHES "${header_${folder}}: No such file")
        string(APPEND failures "${layer}/ including ${header_${folder}} failed otherwise: ${errors}\n")
      endif()
    elseif(NOT result EQUAL 0)
      string(APPEND failures "${layer}/ cannot include ${header_${folder}}: ${errors}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
