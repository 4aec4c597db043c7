# Installs the build into a scratch prefix as `make install` would, with the user's folders
# pointed into the scratch folder, and checks what the desktop then knows:
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_BUNDLE_ID=... -P InstallCheck.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
set(ENV{XDG_DATA_DIRS} "${prefix}/share")
set(ENV{HOME} "${WORK_DIR}/home")
file(MAKE_DIRECTORY "$ENV{XDG_CONFIG_HOME}" "$ENV{XDG_DATA_HOME}" "$ENV{HOME}")
unset(ENV{DESTDIR})

# check(<message> <condition...>): stops with the message unless the condition holds.
macro(check message)
    if(NOT (${ARGN}))
        message(FATAL_ERROR "${message}")
    endif()
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("install failed: ${output}"
      status EQUAL 0)

set(entry "${prefix}/share/applications/${APP_BUNDLE_ID}.desktop")
check("the program was not installed"
      EXISTS "${prefix}/bin/lanternfox")
check("the desktop entry was not installed"
      EXISTS "${entry}")
check("the icon was not installed"
      EXISTS "${prefix}/share/icons/hicolor/scalable/apps/${APP_BUNDLE_ID}.svg")
file(READ "${entry}" text)
string(FIND "${text}" "Exec=${prefix}/bin/lanternfox %u" at)
check("the entry does not start the installed program:\n${text}"
      NOT at EQUAL -1)
string(FIND "${text}" "MimeType=x-scheme-handler/lanternfox;" at)
check("the entry does not claim the link scheme:\n${text}"
      NOT at EQUAL -1)

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${entry}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    check("desktop-file-validate: ${output}"
      status EQUAL 0 AND NOT output)
endif()

find_program(XDG_MIME xdg-mime)
if(XDG_MIME)
    execute_process(COMMAND ${XDG_MIME} query default x-scheme-handler/lanternfox
                    OUTPUT_VARIABLE handler OUTPUT_STRIP_TRAILING_WHITESPACE)
    check("lanternfox: links go to \"${handler}\", not to ${APP_BUNDLE_ID}.desktop"
      handler STREQUAL "${APP_BUNDLE_ID}.desktop")
endif()
find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
if(UPDATE_DESKTOP_DATABASE)
    file(READ "${prefix}/share/applications/mimeinfo.cache" cache)
    string(FIND "${cache}" "x-scheme-handler/lanternfox=${APP_BUNDLE_ID}.desktop" at)
    check("the desktop database does not list the scheme:\n${cache}"
      NOT at EQUAL -1)
endif()

# A staged install (packaging) puts the files in place and registers nothing.
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/staged-config")
file(MAKE_DIRECTORY "$ENV{XDG_CONFIG_HOME}")
set(ENV{DESTDIR} "${WORK_DIR}/stage")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("staged install failed: ${output}"
      status EQUAL 0)
check("the staged entry is missing"
      EXISTS "${WORK_DIR}/stage/usr/share/applications/${APP_BUNDLE_ID}.desktop")
check("a staged install updated the desktop database"
      NOT EXISTS "${WORK_DIR}/stage/usr/share/applications/mimeinfo.cache")
check("a staged install set a default"
      NOT EXISTS "$ENV{XDG_CONFIG_HOME}/mimeapps.list")
message(STATUS "desktop entry install checked")
