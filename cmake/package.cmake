# The install, laid out as Debian lays out games, and the Debian package made from it
# with `cpack -G DEB` (scripts/package.sh does every step).
if(NOT TARGET kolbrin)
  return()
endif()
include(GNUInstallDirs)

set(KOLBRIN_GAMES_DIR games)
set(KOLBRIN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/games/kolbrin)
set(KOLBRIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kolbrin)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(made ${CMAKE_BINARY_DIR}/packaging)

# The program finds its data from its own path, wherever the install went.
file(RELATIVE_PATH data_from_program /${KOLBRIN_GAMES_DIR} /${KOLBRIN_SHARE_DIR})
target_compile_definitions(kolbrin_game PRIVATE KOLBRIN_DATA_FROM_PROGRAM="${data_from_program}")

install(TARGETS kolbrin kolbrin-sim kolbrin-coordinator RUNTIME DESTINATION ${KOLBRIN_GAMES_DIR})
# The shipped programs bind every symbol at start-up, so that with relro the whole
# relocation table is read-only while they run.
target_link_options(kolbrin PRIVATE -Wl,-z,now)
target_link_options(kolbrin-sim PRIVATE -Wl,-z,now)
target_link_options(kolbrin-coordinator PRIVATE -Wl,-z,now)
# The coordinator's unit, off until an administrator enables it: the package runs no
# maintainer script that would.
install(FILES ${packaging}/kolbrin-coordinator.service DESTINATION /lib/systemd/system)
if(TARGET kolbrin_data)
  install(DIRECTORY ${KOLBRIN_DATA_DIR}/ DESTINATION ${KOLBRIN_SHARE_DIR} PATTERN .assetgen.stamp EXCLUDE)
endif()

# The desktop entry names the program by its full path: a private prefix's games
# folder is on nobody's PATH. Written at install time, when the prefix is known.
install(CODE "
  file(READ \"${packaging}/kolbrin.desktop.in\" entry)
  string(REPLACE \"@KOLBRIN_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/${KOLBRIN_GAMES_DIR}/kolbrin\" entry \"\${entry}\")
  set(to \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  message(STATUS \"Installing: \${to}/kolbrin.desktop\")
  file(MAKE_DIRECTORY \"\${to}\")
  file(WRITE \"\${to}/kolbrin.desktop\" \"\${entry}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${to}/kolbrin.desktop\")
")

# Icons in the sizes desktops ask for, cut from the generated character sheet.
if(TARGET kolbrin_data)
  set(icons)
  foreach(size 32 48 64 128 256)
    set(icon ${made}/icons/${size}x${size}/kolbrin.png)
    add_custom_command(OUTPUT ${icon}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}x${size}
                       COMMAND kolbrin_make_icon ${KOLBRIN_DATA_DIR}/Image/Character/Sairel.png ${icon} ${size}
                       DEPENDS kolbrin_make_icon ${KOLBRIN_DATA_DIR}/.assetgen.stamp
                       COMMENT "Making the ${size}x${size} desktop icon")
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND icons ${icon})
  endforeach()
  add_custom_target(kolbrin_icons ALL DEPENDS ${icons})
  add_dependencies(kolbrin_icons kolbrin_data)
endif()

set(KOLBRIN_MAINTAINER "The Kolbrin developers <kolbrin@example.org>" CACHE STRING
    "Maintainer of the Debian package, also named in its changelog")

# Manual pages and the changelog carry the project version and are gzipped as Debian
# wants them: best compression, no name or time stamp inside.
set(gzipped)
foreach(name kolbrin.6 kolbrin-sim.6 kolbrin-coordinator.6 changelog)
  configure_file(${packaging}/${name}.in ${made}/${name} @ONLY)
  add_custom_command(OUTPUT ${made}/${name}.gz
                     COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${made}/${name} ${made}/${name}.gz
                     DEPENDS ${made}/${name}
                     VERBATIM)
  list(APPEND gzipped ${made}/${name}.gz)
endforeach()
add_custom_target(kolbrin_docs ALL DEPENDS ${gzipped})
install(FILES ${made}/kolbrin.6.gz ${made}/kolbrin-sim.6.gz ${made}/kolbrin-coordinator.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${KOLBRIN_DOC_DIR})

# What software centres show: the metainfo, its release the changelog's latest entry.
set(KOLBRIN_WEB "https://kolbrin.example.org" CACHE STRING
    "The project's web address: the metainfo's home page, its screenshots under docs/images/")
file(STRINGS ${packaging}/changelog.in trailers REGEX "^ -- ")
list(GET trailers 0 latest)
if(NOT latest MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog.in: no date in its latest entry's closing line: ${latest}")
endif()
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month_name} month)
if(month LESS 0)
  message(FATAL_ERROR "packaging/changelog.in: no such month as ${month_name}")
endif()
math(EXPR month "${month} + 1")
string(LENGTH "${day}" day_digits)
if(day_digits EQUAL 1)
  set(day 0${day})
endif()
if(month LESS 10)
  set(month 0${month})
endif()
set(KOLBRIN_RELEASE_DATE ${year}-${month}-${day})
set(KOLBRIN_METAINFO ${made}/org.example.kolbrin.metainfo.xml)
configure_file(${packaging}/kolbrin.metainfo.xml.in ${KOLBRIN_METAINFO} @ONLY)
install(FILES ${KOLBRIN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolbrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kolbrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "party game for up to four players at one screen")
# Control-file lines stay under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Each seat steers a leader across a 20 x 20 arena and sends out little units"
       "that paint cells; a seat scores the cells linked to its bases through its"
       "own cells. Every minute an arena event shakes the match up, and empty seats"
       "can be given to computer opponents of three strengths. Up to four joypads,"
       "or two seats on one keyboard."
       ""
       "kolbrin-sim plays whole matches between computer seats without a window;"
       "kolbrin-coordinator hands out invite codes for online play and finds the"
       "way between players' homes, relaying where nothing else gets through.")
# Install scripts see the package's own prefix, not the build's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kolbrin_<version>_<arch>.deb
# A cross-built package is for the machine the build is for, not the one it is made on.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KOLBRIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries come from dpkg-shlibdeps; the font is looked up by language at
# run time, so no linker sees it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-noto-cjk)
# The start-up question is SDL's X11 message box, drawn in the X server's core fonts:
# without xfonts-base's Japanese ones its words come out as stray Latin letters. Debian
# lets a package only recommend X fonts, since the X server may be another machine's.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
