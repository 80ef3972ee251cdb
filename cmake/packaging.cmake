# What `cmake --install` puts where, and the Debian package (`make package`).
# The build tree mirrors the installed layout: bin/ beside share/kv37/, so the
# programs find the delivered files the same way in both.
include(GNUInstallDirs)

# `make package` builds only what it installs; the tests and benchmarks are
# not needed for it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

foreach(f settings.005 KV37.HLP)
  configure_file(${CMAKE_SOURCE_DIR}/data/${f} ${CMAKE_BINARY_DIR}/share/kv37/${f} COPYONLY)
endforeach()

# Debian wants manual pages and the changelog compressed, without timestamps.
find_program(GZIP gzip REQUIRED)
set(kv_man_pages kv37 kv39 kv37hlp)
set(kv_compressed)
foreach(page ${kv_man_pages})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
  list(APPEND kv_compressed ${out})
endforeach()
set(kv_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${kv_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${kv_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(kv_compressed_docs ALL DEPENDS ${kv_compressed} ${kv_changelog})

# The machine-readable copyright file Debian asks for, with the licence text.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE kv_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" kv_license "${kv_license}")
string(REGEX REPLACE "\n$" "" kv_license "${kv_license}")
string(REGEX REPLACE "\n\n" "\n.\n" kv_license "${kv_license}")
string(REGEX REPLACE "\n" "\n " kv_license "${kv_license}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kv37

Files: *
Copyright: 2026 KV37 developers
License: Expat
 ${kv_license}
")

install(TARGETS kv37 kv39 kv37hlp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/settings.005 data/KV37.HLP DESTINATION ${CMAKE_INSTALL_DATADIR}/kv37)
install(FILES ${kv_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${kv_changelog} ${CMAKE_BINARY_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages the README points to, where its links find them.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kv37)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KV37 developers <kv37@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morse code (CW) practice and sending suite")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Morse code (CW) practice and sending suite for radio amateurs, in Spanish,
for Linux terminals with real audio. kv37 plays random character groups,
callsigns, countries, cities and names, and simulated QSOs and pile-ups,
with a configuration of tone, speeds and pauses. kv39 keys a transceiver
from the keyboard, from eight message memories and from text files. kv37hlp
pages the help text.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian's permissions for the directories the package creates.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# The manual pages, `cmake --install`, and the Debian package installed on
# this machine: that one runs alone, only from `make test-package`, and is
# skipped without root or sudo.
set(kv_package_env "KV_SOURCE_DIR=${CMAKE_SOURCE_DIR};KV_BUILD_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME package.man_pages COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/man_pages_test.sh)
add_test(NAME package.install COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh)
add_test(NAME package.deb_install COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb_install_test.sh)
set_tests_properties(package.man_pages package.install PROPERTIES ENVIRONMENT "${kv_package_env}")
set_tests_properties(package.deb_install PROPERTIES ENVIRONMENT "${kv_package_env}"
  LABELS package RUN_SERIAL TRUE SKIP_RETURN_CODE 77 TIMEOUT 900)
