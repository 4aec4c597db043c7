# The real audio layer is tested as on a machine without an input device: no sound server is
# reachable, whatever runs on the machine.
set_property(TEST tst_SystemAudioInput APPEND PROPERTY ENVIRONMENT
    "PULSE_SERVER=unix:/nonexistent/lanternfox-test-no-sound-server")
