# How the suite installs: the usual prefix layout, the same for every program.
#
#   bin/PROGRAM                                   the program
#   lib/zelvox/lib*.so                            the suite's shared libraries, private to it, and
#                                                 the programs' modules (platform/modules.h)
#   share/applications/PROGRAM.desktop            the menu entry
#   share/metainfo/ID.metainfo.xml                what software centres show
#   share/icons/hicolor/{NxN,scalable}/apps/      the icon, drawn from its SVG at every size
#   share/mime/packages/PROGRAM.xml               the type of its documents, where it has some
#   share/man/man1/PROGRAM.1.gz                   the manual page, made from --help's table
#   share/bash-completion/completions/PROGRAM     completion of its subcommands and options
#   share/PROGRAM/                                its data (the atlas, the guide)
#
# The programs find the libraries through a run path relative to themselves, so an installed
# tree works from any prefix without LD_LIBRARY_PATH.

include(GNUInstallDirs)

set(ZV_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zelvox)
# The date of this release: in the manual pages and in the release notes of the metainfo files,
# so that a build of the same sources writes the same files.
set(ZV_RELEASE_DATE 2026-12-17)
# The sizes desktops ask for in menus, panels, docks and software centres.
set(ZV_ICON_SIZES 16 22 24 32 48 64 128 256)

find_program(ZV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ZV_GZIP gzip REQUIRED)

# zv_install_libraries(TARGET ...)
# Installs the suite's shared libraries into the private folder; each finds the others beside it.
function(zv_install_libraries)
  foreach(lib ${ARGN})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${lib} LIBRARY DESTINATION ${ZV_INSTALL_PRIVATE_LIBDIR})
  endforeach()
endfunction()

# zv_install_module(TARGET)
# Installs a program's module (a MODULE library, platform/modules.h) beside the shared libraries,
# where the program looks for it.
function(zv_install_module target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${ZV_INSTALL_PRIVATE_LIBDIR})
endfunction()

# zv_install_program(TARGET [DATA file ...])
# Installs one program with what its desktop/ folder holds: TARGET.desktop, TARGET.svg,
# TARGET.metainfo.xml, TARGET.mime.xml where the program has documents of its own, and
# TARGET.files, the files the manual page names (a path on one line, what it is on the lines
# indented under it). DATA goes to share/TARGET/. The manual page and the completion are
# written by the program itself from its subcommand table when it is built.
function(zv_install_program target)
  cmake_parse_arguments(P "" "" "DATA" ${ARGN})
  set(desktop ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
  set(out ${CMAKE_BINARY_DIR}/share)

  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZV_INSTALL_PRIVATE_LIBDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${desktop}/${target}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  file(STRINGS ${desktop}/${target}.metainfo.xml id_line REGEX "<id>.*</id>" LIMIT_COUNT 1)
  string(REGEX REPLACE ".*<id>(.*)</id>.*" "\\1" id "${id_line}")
  install(FILES ${desktop}/${target}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME ${id}.metainfo.xml)
  if(EXISTS ${desktop}/${target}.mime.xml)
    install(FILES ${desktop}/${target}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
            RENAME ${target}.xml)
  endif()
  if(P_DATA)
    install(FILES ${P_DATA} DESTINATION ${CMAKE_INSTALL_DATADIR}/${target})
  endif()

  # The icon: the SVG for any size, and pictures at the sizes desktops look for first.
  install(FILES ${desktop}/${target}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  set(made)
  foreach(size ${ZV_ICON_SIZES})
    set(png ${out}/icons/hicolor/${size}x${size}/apps/${target}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons/hicolor/${size}x${size}/apps
        COMMAND ${ZV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${desktop}/${target}.svg
        DEPENDS ${desktop}/${target}.svg VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND made ${png})
  endforeach()

  # The manual page and the completion, from the program's own table. The program is run where
  # it was built: a sanitizer build must not stop it for what the start-up keeps until exit.
  set(page ${out}/man/man1/${target}.1)
  set(completion ${out}/bash-completion/completions/${target})
  set(run ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${target}>)
  add_custom_command(OUTPUT ${page}.gz ${completion}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/man/man1 ${out}/bash-completion/completions
      COMMAND ${run} --manual-page ${ZV_RELEASE_DATE} ${desktop}/${target}.files ${page}
      COMMAND ${ZV_GZIP} -9nf ${page}
      COMMAND ${run} --bash-completion ${completion}
      DEPENDS ${target} ${desktop}/${target}.files
      COMMENT "Writing the manual page and the completion of ${target}" VERBATIM)
  list(APPEND made ${page}.gz ${completion})
  add_custom_target(${target}_desktop_files ALL DEPENDS ${made})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()
