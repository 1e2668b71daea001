# cpack -G DEB (run in the build directory): one Debian package of everything cmake --install
# puts in place, under /usr. dpkg-shlibdeps derives the runtime packages of the programs, the
# library and the Python module (libclp, libgmp, libgomp, ...); the Python package adds the
# interpreter it was built for and NumPy.
set(CPACK_PACKAGE_NAME nucleolus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Nucleolus of cooperative games with transferable utility, certified in exact arithmetic")
set(CPACK_PACKAGE_CONTACT "nucleolus maintainers <nucleolus@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NUCLEOLUS_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${NUCLEOLUS_PYTHON_DEB_DEPENDS})
endif()
include(CPack)
