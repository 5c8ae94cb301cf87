# The Debian package: cpack -G DEB in a build folder configured for the prefix /usr makes it
# (scripts/package does both), its dependencies worked out from the programs by dpkg-shlibdeps.
set(QUILTOR_MAINTAINER "Norvane <quiltor@norvane.example>")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quiltor)

# A package's copyright file and changelog, as Debian keeps them.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/data/copyright DESTINATION ${doc_dir})
string(TIMESTAMP release_date "%a, %d %b %Y 00:00:00 +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "quiltor (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${QUILTOR_MAINTAINER}  ${release_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(quiltor_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME quiltor)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT ${QUILTOR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns Windows bitmaps into HTML tables of coloured cells")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quiltor turns a Windows bitmap into an HTML page whose body is a borderless\n"
    "table of coloured cells, one per pixel or one per horizontal run of equal\n"
    "pixels. The window shows the picture and the page, which can be edited before\n"
    "it is saved; quiltor-convert makes the same pages from the command line.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libswscale, libimagequant, libwebpdemux, libexif, liblcms2, libheif, libtiff and libjxl are
# loaded at run time, so dpkg-shlibdeps does not see them; the rest it adds to these.
set(loaded ${QUILTOR_SWSCALE_PACKAGE} ${QUILTOR_IMAGEQUANT_PACKAGE} ${QUILTOR_WEBPDEMUX_PACKAGE}
           ${QUILTOR_EXIF_PACKAGE} ${QUILTOR_LCMS2_PACKAGE} ${QUILTOR_HEIF_PACKAGE}
           ${QUILTOR_TIFF_PACKAGE} ${QUILTOR_JXL_PACKAGE})
list(JOIN loaded ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILTOR_SITE_URL})
# Qt's plug-ins for the X11 display and for icons come with its GUI library, which the programs
# link; Wayland's comes apart, recommended so that a Wayland session needs no XWayland; the menu
# entry's fonts are these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-wayland")
include(CPack)
