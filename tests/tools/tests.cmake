# Every test links the stand-in already (tests/CMakeLists.txt); add per-test extras here.
