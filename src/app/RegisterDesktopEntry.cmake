# Install-time script: tells the desktop about the installed entry and icon. Every step is
# best effort; a missing tool only leaves that step out. Nothing is registered while
# installing into a staging folder (DESTDIR).
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: the desktop entry is not registered")
    return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${DATA_DIR}")
set(entry "${APP_BUNDLE_ID}.desktop")

find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
if(UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND ${UPDATE_DESKTOP_DATABASE} "${share}/applications"
                    RESULT_VARIABLE status)
    message(STATUS "update-desktop-database ${share}/applications: ${status}")
endif()

find_program(GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
if(GTK_UPDATE_ICON_CACHE AND EXISTS "${share}/icons/hicolor/index.theme")
    execute_process(COMMAND ${GTK_UPDATE_ICON_CACHE} -q -t -f "${share}/icons/hicolor"
                    RESULT_VARIABLE status)
endif()

# The installing user's own default for the scheme, so it wins over older entries.
find_program(XDG_MIME xdg-mime)
if(XDG_MIME)
    execute_process(COMMAND ${XDG_MIME} default ${entry} x-scheme-handler/lanternfox
                    RESULT_VARIABLE status)
    message(STATUS "xdg-mime default ${entry} x-scheme-handler/lanternfox: ${status}")
endif()
