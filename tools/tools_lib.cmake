# What the quorlex command is made of, apart from its command line, in two libraries:
# quorlex_builders, the thesaurus file builders (with the command's output and reports),
# which the build also uses for the English thesaurus (quorlex_wordnet_builder, see data/);
# and quorlex_tools, the thesaurus the command opens, the rewrite filter and the help texts
# (the command's, its manual page's and its tests'). Neither needs CLI11 or the server.
include_guard(GLOBAL)

add_library(quorlex_builders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_io.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/wordnet.cc)
target_link_libraries(quorlex_builders PUBLIC quorlex)
target_include_directories(quorlex_builders PUBLIC ${PROJECT_SOURCE_DIR})
quorlex_warnings(quorlex_builders)

add_executable(quorlex_wordnet_builder ${CMAKE_CURRENT_LIST_DIR}/wordnet_builder.cc)
target_link_libraries(quorlex_wordnet_builder PRIVATE quorlex_builders)
quorlex_warnings(quorlex_wordnet_builder)

add_library(quorlex_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cli_help.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_rewrite.cc
  ${CMAKE_CURRENT_LIST_DIR}/cli_thesaurus.cc)
target_link_libraries(quorlex_tools PUBLIC quorlex_builders)
quorlex_warnings(quorlex_tools)
