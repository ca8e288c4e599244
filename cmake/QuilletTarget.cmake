# Shared target settings: warnings, log context, and the one-way layer rule (each layer library
# exposes only its own folder's parent as include root, so "#include "base/..."" works only for
# layers the target links).

function(quillet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wimplicit-fallthrough)
  target_compile_definitions(${target} PRIVATE QT_MESSAGELOGCONTEXT)
endfunction()

# quillet_layer(NAME SOURCES... LINKS ...): a static library for one layer of src/.
# Its headers are included as "<layer>/<header>.h"; the include root is a per-layer staging folder
# holding only that layer, so a layer cannot include one it does not link.
function(quillet_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(quillet_${name} STATIC ${ARG_SOURCES})
  quillet_warnings(quillet_${name})
  set(stage ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(MAKE_DIRECTORY ${stage})
  if(NOT EXISTS ${stage}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${name} SYMBOLIC)
  endif()
  target_include_directories(quillet_${name} PUBLIC ${stage})
  target_link_libraries(quillet_${name} PUBLIC ${ARG_LINKS})
endfunction()
