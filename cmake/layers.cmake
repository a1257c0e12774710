# One static, position-independent target per layer of the product. A layer sees the headers of its
# own folder and of the layers it links, nothing else: its include root is a directory of the build
# tree that holds only a link to its own folder, so an include that goes up a layer does not build.

set(ZA_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# za_layer(<target> FOLDER <folder relative to the source root> [EXCLUDE <subfolder>...]
#          [PUBLIC <targets>...] [PRIVATE <targets>...])
function(za_layer target)
  cmake_parse_arguments(L "" "FOLDER" "EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.cpp)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${L_FOLDER}/${excluded}/")
  endforeach()
  add_library(${target} STATIC ${sources})

  set(root ${ZA_INCLUDE_ROOTS}/${target})
  cmake_path(GET L_FOLDER PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  if(NOT EXISTS ${root}/${L_FOLDER})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${L_FOLDER} ${root}/${L_FOLDER} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY ZA_LAYERS ${target})
endfunction()

# Builds every layer's objects into <target> itself, so the exports and the static initialisers that
# register hooks are all kept (a whole-archive link would repeat the archives CMake lists twice for
# their order), and gives it the layers' usage requirements.
function(za_link_whole_layers target)
  get_property(layers GLOBAL PROPERTY ZA_LAYERS)
  foreach(layer IN LISTS layers)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${layer}>)
    get_target_property(deps ${layer} INTERFACE_LINK_LIBRARIES)
    get_target_property(private_deps ${layer} LINK_LIBRARIES)
    foreach(dep IN LISTS deps private_deps)
      if(dep AND NOT dep MATCHES "^zorv_aldrith_" AND NOT dep MATCHES "LINK_ONLY:zorv_aldrith_")
        target_link_libraries(${target} PRIVATE ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()
