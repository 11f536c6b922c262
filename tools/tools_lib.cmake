# quorlex_tools: the thesaurus file builders and the validator behind the quorlex command.
include_guard(GLOBAL)

add_library(quorlex_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/check.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/wordnet.cc)
target_link_libraries(quorlex_tools PUBLIC quorlex)
target_include_directories(quorlex_tools PUBLIC ${PROJECT_SOURCE_DIR})
quorlex_warnings(quorlex_tools)
