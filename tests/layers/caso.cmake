# Runs one layer check on a fixture tree and judges its outcome: with ESPERADO the check must fail
# and say it; without, it must pass.
#   links:    cmake -DARVORE=<tree> -DMDFE_ROOT=<source dir> -DPASTA=<build dir> -DCASO=<variant> [-DESPERADO=<regex>] -P caso.cmake
#   includes: cmake -DROOT=<tree> -DWIDGETS_DIR=<dir> -DESPERADO=<text> -P caso.cmake
#   another check of cmake/: the same with -DCHECK=<its file name>
#   libraries: -DCHECK=check_headless_libraries.cmake -DLIBRARIES=<library,...> -DOWN_DIR=<build dir>
cmake_minimum_required(VERSION 3.25)
if(DEFINED ARVORE)
  file(REMOVE_RECURSE "${PASTA}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ARVORE} -B ${PASTA} -DMDFE_ROOT=${MDFE_ROOT} -DCASO=${CASO}
    RESULT_VARIABLE resultado OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
  set(achou FALSE)
  if(ESPERADO AND saida MATCHES "${ESPERADO}")
    set(achou TRUE)
  endif()
else()
  if(NOT DEFINED CHECK)
    set(CHECK check_layers.cmake)
  endif()
  get_filename_component(script "${CMAKE_CURRENT_LIST_DIR}/../../cmake/${CHECK}" ABSOLUTE)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -DWIDGETS_DIR=${WIDGETS_DIR} -DLIBRARIES=${LIBRARIES}
            -DOWN_DIR=${OWN_DIR} -P ${script}
    RESULT_VARIABLE resultado OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
  string(REPLACE "\n" " " plana "${saida}")
  string(REGEX REPLACE " +" " " plana "${plana}")
  string(FIND "${plana}" "${ESPERADO}" posicao)
  set(achou FALSE)
  if(posicao GREATER -1)
    set(achou TRUE)
  endif()
endif()

if(ESPERADO)
  if(resultado EQUAL 0 OR NOT achou)
    message(FATAL_ERROR "The check should have refused the tree with\n  ${ESPERADO}\nIt said:\n${saida}")
  endif()
elseif(NOT resultado EQUAL 0)
  message(FATAL_ERROR "The check should have passed the tree. It said:\n${saida}")
endif()
