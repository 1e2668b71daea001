# cmake --install <build> --prefix P: the three programs in P/bin, libnucleolus.so in P/lib
# with its public headers in P/include/nucleolus, the package for
# find_package(nucleolus) -> nucleolus::nucleolus in P/lib/cmake/nucleolus and nucleolus.pc
# for pkg-config in P/lib/pkgconfig (the Python package: python/CMakeLists.txt). The library is
# shared, so its private dependencies (GMP, CLP, OpenMP) come with it through the dynamic
# linker and a consumer needs none of their headers or CMake packages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS karvos dunmerel nucleolus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The target's include directory is its INSTALL_INTERFACE alone (no INCLUDES DESTINATION,
# which would list it a second time).
install(TARGETS nucleolus_shared EXPORT nucleolusTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/nucleolus/include/nucleolus
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_BINARY_DIR}/include/nucleolus/version.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nucleolus)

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

# nucleolus.pc finds its prefix from where it lies, so that it holds under any --prefix.
file(RELATIVE_PATH NUCLEOLUS_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nucleolus.pc.in ${CMAKE_BINARY_DIR}/nucleolus.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nucleolus.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
