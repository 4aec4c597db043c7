#pragma once

// Process-wide set-up shared by the program and the tests, so both run the same way.
namespace AppEnvironment {

// Before the application object exists: media backend and Quick Controls style.
void configureProcessEnvironment();
// After the application object exists: names used by QStandardPaths and the settings files,
// the bundled fonts and the renderer (before any window is made). The program loads the
// fonts itself once the splash, which draws no text, is on screen.
enum class BundledFonts {
    LoadNow,
    LoadLater
};
void configureApplication(BundledFonts fonts = BundledFonts::LoadNow);

} // namespace AppEnvironment
