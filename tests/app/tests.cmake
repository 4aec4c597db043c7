# Tests that start the real program get its path and build it first.
foreach(test tst_SingleInstanceChannel tst_AppSmoke)
    target_compile_definitions(${test} PRIVATE LANTERNFOX_PROGRAM="$<TARGET_FILE:lanternfox>")
    add_dependencies(${test} lanternfox)
endforeach()

# `cmake --install` into a scratch prefix: the desktop entry, the icon and the registration
# of the "lanternfox:" scheme.
add_test(NAME desktop_entry_install
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check -DAPP_BUNDLE_ID=${APP_BUNDLE_ID}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/app/InstallCheck.cmake)
set_tests_properties(desktop_entry_install PROPERTIES TIMEOUT 120)
