# Install rules and the Debian package: the binary, the desktop entry and the
# icons in the hicolor theme, so that desktops list Quillex for text files.
include(GNUInstallDirs)

install(TARGETS quillex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/quillex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres list (AppStream).
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/io.github.quillex.quillex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The program's icon in the hicolor theme under the one name "quillex". OPTIONAL
# is looked at when installing, so icons drawn after the configure step count;
# the packaging test says which one is missing.
set(_quillex_icons ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons)
foreach(size IN ITEMS 16 32 48 64 128 256)
    install(FILES ${_quillex_icons}/quillex-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quillex.png OPTIONAL)
endforeach()
install(FILES ${_quillex_icons}/quillex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps OPTIONAL)

# The manual page and the changelog, compressed as Debian wants them (-n: no
# name or time stamp, so that the same sources give the same bytes).
set(_quillex_gz ${CMAKE_CURRENT_BINARY_DIR}/gz)
foreach(pair IN ITEMS "resources/quillex.1|quillex.1.gz" "resources/debian/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 _source)
    list(GET pair 1 _target)
    add_custom_command(OUTPUT ${_quillex_gz}/${_target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_quillex_gz}
        COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${_source} > ${_quillex_gz}/${_target}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_source} VERBATIM)
    list(APPEND _quillex_gz_files ${_quillex_gz}/${_target})
endforeach()
add_custom_target(quillex_docs ALL DEPENDS ${_quillex_gz_files})
install(FILES ${_quillex_gz}/quillex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_quillex_gz}/changelog.gz ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillex)

set(CPACK_PACKAGE_NAME quillex)
set(CPACK_PACKAGE_VENDOR "The Quillex developers")
set(CPACK_PACKAGE_CONTACT "Quillex developers <quillex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-line strip editor for Japanese text files")
# CPack puts the summary first and indents every line of the long text.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillex shows one line of a plain-text file at a time in a thin, borderless
strip on the desktop, with the line number beside it. The arrow keys, Enter,
Backspace and Delete move between, split and join lines; a tray icon and one
right-click menu give open, save, window modes and colours. Files are
Japanese Shift_JIS text (code page 932) with CR LF line ends.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillex)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Not stripped at install: CPack splits the symbols off into the -dbgsym
# package and strips the binary itself.
set(CPACK_STRIP_FILES OFF)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# shlibdeps names every library the binary links; by hand only what no
# library says: the xcb platform plugin the strip needs and a font that has
# the Japanese glyphs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
# Japanese dialogs, a font with the marks that stand for CR, LF and NUL
# inside a line (the Japanese font has none), and the Wayland platform for
# QT_QPA_PLATFORM=wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-freefont-ttf, qt6-wayland")
# The symbols stripped from the binary go to quillex-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/FixDbgsym.cmake)

include(CPack)
