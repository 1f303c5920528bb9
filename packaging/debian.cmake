# sorbek_<version>_amd64.deb from the install rules: `cpack -G DEB` in the build folder (or
# scripts/package.sh). Installed under /usr; the program in /usr/lib/sorbek, which holds no store, so each
# user gets their own (see settings/installation.h). Dependencies are computed by dpkg-shlibdeps from the
# executables (package dpkg-dev; CPack finds ELF files with `file`), never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorbek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sorbek developers <developer@sorbek.tj>")
set(CPACK_PACKAGE_VENDOR "Sorbek")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tajik-Russian and Russian-Tajik dictionary")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop dictionary for Qt 6: type a word, the list jumps to it, Enter\n\
shows the article. Each user's dictionary is kept in an encrypted SQLCipher\n\
store, made from the sample dictionaries on the first start. sorbek-tool looks\n\
words up from scripts and builds, imports (TSV, StarDict tabfile, ABBYY Lingvo\n\
DSL), exports and checks stores.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only what the install rules name; the build's own paths (RPATH into the build tree) are not kept.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # sorbek_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.sorbek.tj")
# The serif the articles are shown in first (P052; see ui/common/fonts.cpp). A font is no library, so
# shlibdeps cannot see it, and the program falls back to DejaVu (fontconfig's own) without it.
# libpq is loaded only when a store on a PostgreSQL server is used (store/server/pgclient.h), so shlibdeps
# cannot see it either; the file store works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, libpq5")
# What a Debian package carries besides the program: the licence in the machine-readable format, and the
# changelog (whose top entry names this version; the package test checks that), both as Debian places them.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMAND ${SORBEK_GZIP} -n9 -f ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(sorbek-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# Control files with the modes dpkg expects, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
