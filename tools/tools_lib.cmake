# quorlex_tools: what the quorlex command is made of, apart from its command line: the
# thesaurus file builders, the thesaurus it opens and the rewrite filter.
include_guard(GLOBAL)

add_library(quorlex_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_io.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_rewrite.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_thesaurus.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/wordnet.cc)
target_link_libraries(quorlex_tools PUBLIC quorlex)
target_include_directories(quorlex_tools PUBLIC ${PROJECT_SOURCE_DIR})
quorlex_warnings(quorlex_tools)
