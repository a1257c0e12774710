# Installation: the product with a versioned SONAME, the simulation libraries (every one that
# sim/CMakeLists.txt builds and the engine links) under the exact file names the engine depends on,
# the public headers, the jar, an exported CMake package (find_package(zorv_aldrith) ->
# zorv_aldrith::zorv_aldrith) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(ZA_SIM_TARGETS GLOBAL PROPERTY ZA_SIM_LIBRARIES)
set(ZA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorv_aldrith)

# libzorv_aldrith.so.5.21.3, with libzorv_aldrith.so.5 (the SONAME) and libzorv_aldrith.so beside it:
# the project version, which c_GetAldrithVersion reports too.
# The simulation libraries stay unversioned: the product's DT_NEEDED entries name them as they are.
# They are installed next to the product, which finds them through $ORIGIN.
set_target_properties(zorv_aldrith PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "$ORIGIN")

# A program built against the installed tree includes the headers from there.
target_include_directories(zorv_aldrith PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS zorv_aldrith EXPORT zorv_aldrith_targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# They are in the export set only because the product links them: CMake records them as its
# run-time dependencies. A program never links them itself.
install(TARGETS ${ZA_SIM_TARGETS} EXPORT zorv_aldrith_targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zorv_aldrith DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install_jar(zorv_aldrith_java DESTINATION ${CMAKE_INSTALL_DATADIR}/java)

# The CMake package: zorv_aldrith::zorv_aldrith is the target a program links.
install(EXPORT zorv_aldrith_targets NAMESPACE zorv_aldrith:: DESTINATION ${ZA_CMAKE_PACKAGE_DIR}
  FILE zorv_aldrith-targets.cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zorv_aldrith-config.cmake.in
  ${PROJECT_BINARY_DIR}/zorv_aldrith-config.cmake INSTALL_DESTINATION ${ZA_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zorv_aldrith-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zorv_aldrith-config.cmake ${PROJECT_BINARY_DIR}/zorv_aldrith-config-version.cmake
  DESTINATION ${ZA_CMAKE_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own place, so an installed tree can be moved; only
# directories given as absolute paths are written as they are.
set(ZA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH za_up /${ZA_PKGCONFIG_DIR} /)
  string(REGEX REPLACE "/$" "" za_up "${za_up}")
  set(ZA_PC_PREFIX "\${pcfiledir}/${za_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZA_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZA_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zorv_aldrith.pc.in ${PROJECT_BINARY_DIR}/zorv_aldrith.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorv_aldrith.pc DESTINATION ${ZA_PKGCONFIG_DIR})
