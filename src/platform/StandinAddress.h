#pragma once

// Where each outside service is on the local stand-in backend, which serves them all on one
// port. The program's built-in addresses (DeploymentSettings::builtIn) and scripts/run-app.sh,
// which points the program at a stand-in on another port, both read this list: the script
// reads the port's line and the entries' lines as they stand, so keep one entry a line.
struct StandinAddress {
    const char *setting; // the environment variable that overrides it
    const char *scheme;
    const char *path; // after "<scheme>://127.0.0.1:<port>"
};

inline constexpr unsigned short standinDefaultPort = 18400;

inline constexpr StandinAddress standinAddresses[] = {
    {"LANTERNFOX_CHAT_WS_URL", "ws", ""},
    {"LANTERNFOX_BACKEND_URL", "http", ""},
    {"LANTERNFOX_CONFIG_DB_URL", "http", "/configdb"},
    {"LANTERNFOX_ANALYTICS_URL", "http", "/analytics"},
    {"LANTERNFOX_STORE_URL", "http", "/store"},
    {"LANTERNFOX_UPDATE_FEED_URL", "http", "/updates/appcast.xml"},
    {"LANTERNFOX_VIDEO_HOST_URL", "http", ""},
};
