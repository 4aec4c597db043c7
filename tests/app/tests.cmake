# Tests that start the real program get its path and build it first.
foreach(test tst_SingleInstanceChannel tst_AppSmoke)
    target_compile_definitions(${test} PRIVATE LANTERNFOX_PROGRAM="$<TARGET_FILE:lanternfox>")
    add_dependencies(${test} lanternfox)
endforeach()
