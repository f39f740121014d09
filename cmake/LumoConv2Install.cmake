# Installation: headers, both libraries, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS lumoconv2 lumoconv2_static EXPORT LumoConv2Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/lumoconv2
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/include/lumoconv2/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumoconv2)

set(LUMOCONV2_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/LumoConv2)
install(EXPORT LumoConv2Targets NAMESPACE LumoConv2:: DESTINATION ${LUMOCONV2_CMAKE_DIR})
export(EXPORT LumoConv2Targets NAMESPACE LumoConv2::
       FILE ${PROJECT_BINARY_DIR}/LumoConv2Targets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/LumoConv2Config.cmake.in
  ${PROJECT_BINARY_DIR}/LumoConv2Config.cmake INSTALL_DESTINATION ${LUMOCONV2_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumoConv2ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumoConv2Config.cmake
              ${PROJECT_BINARY_DIR}/LumoConv2ConfigVersion.cmake
        DESTINATION ${LUMOCONV2_CMAKE_DIR})

# Relocatable: the prefix is found relative to the .pc file itself.
file(RELATIVE_PATH LUMOCONV2_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/lumoconv2.pc.in ${PROJECT_BINARY_DIR}/lumoconv2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lumoconv2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
