# `cpack -G DEB` in a Release build (release preset): one .deb of everything `cmake --install` puts
# in place, under /usr. The library dependencies are dpkg-shlibdeps's; what the browser needs
# without linking to it goes in PHONEBOOK_DEB_EXTRA_DEPENDS.

# The Debian packages the browser needs at run time beyond the libraries it links to. Qt loads its
# X11 and Wayland platform plugins at run time, so no library dependency names them, and a
# --no-install-recommends install would leave a browser that cannot open its window. The
# windows' font comes by name from fonts-dejavu-extra (DejaVu Sans Condensed, in place of
# "MS Sans Serif"); without it they fall back to the platform's sans-serif and clip more.
set(PHONEBOOK_DEB_EXTRA_DEPENDS qt6-qpa-plugins fonts-dejavu-extra)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phonebook)
set(CPACK_PACKAGE_VENDOR "The Granitsk telephone directory authors")
set(CPACK_PACKAGE_CONTACT "Granitsk Phonebook Maintainers <phonebook@granitsk.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-only telephone directory browser of Granitsk")
set(CPACK_PACKAGE_DESCRIPTION
"A fast, read-only telephone directory browser with a Russian user interface.
Started in a folder that holds a city's five data files (Windows-1251), it
looks people and organisations up by name, by address or by phone number and
lists them by name, by address or by number. It never writes a file.

The package also carries phonebook-cli, which searches the same data from a
terminal (TSV, CSV or JSON), lists the streets, compares two editions of a
directory and builds the five data files from a CSV file, and a demo city of
Granitsk, the folder the desktop entry starts the browser in.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PHONEBOOK_HOMEPAGE_URL})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN PHONEBOOK_DEB_EXTRA_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
