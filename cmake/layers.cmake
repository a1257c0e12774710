# One static, position-independent target per layer of the product. A layer sees the headers of its
# own folder and of the layers it links, nothing else: its include root is a directory of the build
# tree that holds only a link to its own folder, so an include that goes up a layer does not build.

set(ZA_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# Layers compile as unity builds, eight sources per translation unit: most of a source's compile is the
# inline and template code (the JSON library's above all) that every source emits again, and this
# halves the library's build. Sources whose file-scope helpers are named as a neighbour's helpers are
# compiled alone rather than renamed.
set(ZA_UNITY_ALONE
  diagnostics/config2/groups/morvo_zd_subgroups.cpp
  diagnostics/config2/groups/vortisk_group.cpp
  diagnostics/http/json_server_device_actions.cpp
  diagnostics/selftest/formatters/lumetta_self_test.cpp
  diagnostics/selftest/formatters/motor_controller_texts.cpp
  diagnostics/selftest/formatters/tirrel_self_test.cpp
  diagnostics/selftest/formatters/vortisk_self_test.cpp
  lowlevel/lumetta_lowlevel.cpp)

# za_layer(<target> FOLDER <folder relative to the source root> [EXCLUDE <subfolder>...]
#          [PUBLIC <targets>...] [PRIVATE <targets>...])
function(za_layer target)
  cmake_parse_arguments(L "" "FOLDER" "EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.cpp)
  foreach(excluded IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${L_FOLDER}/${excluded}/")
  endforeach()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(source IN LISTS ZA_UNITY_ALONE)
    if(source MATCHES "^${L_FOLDER}/")
      set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()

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
