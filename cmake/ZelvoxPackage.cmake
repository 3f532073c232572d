# The Debian package of the whole suite: "./suite package" (cpack -G DEB in a build folder).
# The libraries it needs come from dpkg-shlibdeps; Depends adds what the programs load by name
# at run time, which no linker sees: Qt's plugins for SQLite, TIFF and sound, the sounds and the
# time zones.

set(ZV_PACKAGE_MAINTAINER "Zelvox maintainers <maintainers@zelvox.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvox)
set(CPACK_PACKAGE_VENDOR Zelvox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loan calculator, inventory, prayer times, knowledge base, address export")
set(CPACK_PACKAGE_CONTACT "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-image-formats-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, sound-theme-freedesktop, tzdata")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "evolution-data-server, gpsd")
# The extended description; CPack puts the summary above it and a space before each line.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../tools/package/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

# What Debian asks of every package: the copyright and the changelog in its documentation folder,
# the changelog compressed the reproducible way.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/zelvox)
set(changelog ${CMAKE_BINARY_DIR}/share/doc/zelvox/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc/zelvox
    COMMAND ${ZV_GZIP} -9nc ${PROJECT_SOURCE_DIR}/tools/package/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/package/changelog)
add_custom_target(zv_package_changelog ALL DEPENDS ${changelog})
install(FILES ${PROJECT_SOURCE_DIR}/tools/package/copyright ${changelog} DESTINATION ${doc})

include(CPack)

# The installed suite, checked as users and desktops meet it (tools/install-check.sh).
if(ZV_BUILD_TESTS)
  add_test(NAME zv_install_check COMMAND bash ${PROJECT_SOURCE_DIR}/tools/install-check.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(zv_install_check PROPERTIES
    ENVIRONMENT "LANG=C.UTF-8;TZ=America/New_York;${ZV_SANITIZER_ENV}"
    TIMEOUT 300)
endif()
