# Shared target settings: warnings, log context, and the one-way layer rule (each layer library
# exposes only its own folder's parent as include root, so "#include "base/..."" works only for
# layers the target links).

function(quillet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wimplicit-fallthrough)
  target_compile_definitions(${target} PRIVATE QT_MESSAGELOGCONTEXT)
endfunction()

# quillet_layer(NAME [INCLUDE_AS PATH] SOURCES... LINKS ...): a static library for one layer of
# src/. Its headers are included as "<PATH>/<header>.h" (PATH is NAME unless given, e.g.
# "gui/toolkit"); the include root is a per-layer staging folder holding only that layer, so a
# layer cannot include one it does not link.
function(quillet_layer name)
  cmake_parse_arguments(ARG "" "INCLUDE_AS" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_INCLUDE_AS)
    set(ARG_INCLUDE_AS ${name})
  endif()
  add_library(quillet_${name} STATIC ${ARG_SOURCES})
  quillet_warnings(quillet_${name})
  set(stage ${CMAKE_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${stage}/${ARG_INCLUDE_AS} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${ARG_INCLUDE_AS})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${ARG_INCLUDE_AS} SYMBOLIC)
  endif()
  target_include_directories(quillet_${name} PUBLIC ${stage})
  target_link_libraries(quillet_${name} PUBLIC ${ARG_LINKS})
endfunction()
