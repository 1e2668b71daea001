# cmake --install <build> --prefix P: the three programs in P/bin, libnucleolus.so in P/lib
# with its public headers in P/include/nucleolus, and the package for
# find_package(nucleolus) -> nucleolus::nucleolus in P/lib/cmake/nucleolus. The library is
# shared, so its private dependencies (GMP, CLP, OpenMP) come with it through the dynamic
# linker and a consumer needs none of their headers or CMake packages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS karvos dunmerel nucleolus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS nucleolus_shared EXPORT nucleolusTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/nucleolus/include/nucleolus
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(NUCLEOLUS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nucleolus)
install(EXPORT nucleolusTargets NAMESPACE nucleolus:: DESTINATION ${NUCLEOLUS_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nucleolusConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/nucleolusConfig.cmake
                              INSTALL_DESTINATION ${NUCLEOLUS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/nucleolusConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/nucleolusConfig.cmake
              ${CMAKE_BINARY_DIR}/nucleolusConfigVersion.cmake
        DESTINATION ${NUCLEOLUS_CMAKE_DIR})
