# The app's typeface, fetched by scripts/install-deps.sh. Bundled with its licence when
# present; without it the system sans font serves.
set(LANTERNFOX_FONT_DIR "${PROJECT_SOURCE_DIR}/third_party/fonts/google-sans-flex"
    CACHE PATH "Folder with the GoogleSansFlex-*.ttf faces and OFL.txt")
set(FONT_FILES GoogleSansFlex-Regular.ttf GoogleSansFlex-Medium.ttf
    GoogleSansFlex-SemiBold.ttf GoogleSansFlex-Bold.ttf OFL.txt)
set(FONTS_FOUND TRUE)
foreach(f IN LISTS FONT_FILES)
    if(NOT EXISTS "${LANTERNFOX_FONT_DIR}/${f}")
        set(FONTS_FOUND FALSE)
    endif()
endforeach()
if(FONTS_FOUND)
    list(TRANSFORM FONT_FILES PREPEND "${LANTERNFOX_FONT_DIR}/")
    qt_add_resources(appcore "bundled_fonts"
        PREFIX "/lanternfox/fonts"
        BASE "${LANTERNFOX_FONT_DIR}"
        # Stored as they are: the fonts are read in place, never copied out.
        OPTIONS -no-compress
        FILES ${FONT_FILES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FONT_FILES})
    message(STATUS "Bundling fonts from ${LANTERNFOX_FONT_DIR}")
else()
    message(STATUS "Fonts not found in ${LANTERNFOX_FONT_DIR}: the system sans font will serve "
                   "(run scripts/install-deps.sh to fetch them)")
endif()
