#pragma once

class MainViewModel;
class UserDefaults;

// Tells the user of a failed save of the store or of a settings file, and of a damaged store
// set aside, through the program's own alert: one voice for every failure. Each is told once
// per streak of failures; the changes stay in memory. A failure an action tells itself (Unpin
// All, Archive All) arrives after the file's own and takes the alert's place: one alert shows.
// Main thread only.
class SaveFailureAlerts {
public:
    // The store's save failures and its recovery, told through `state`'s alert.
    static void presentStoreFailures(MainViewModel &state);
    // The failed writes of one settings domain.
    static void watchSettingsWrites(UserDefaults &defaults, MainViewModel &state);
};
