#pragma once

#include <QByteArray>
#include <QString>

// Whether Qt Quick draws with its software renderer instead of OpenGL. Without a GPU, OpenGL is
// Mesa's CPU rasteriser, which compiles a shader program per material on the CPU: the window
// then takes about twice the memory and starts later than with the software renderer, which
// also repaints only what changed. A choice the user made through Qt's own variables stands.
class RenderingChoice {
public:
    struct Facts {
        QString platformName;       // the Qt platform plugin: "xcb", "wayland", ...
        QByteArray quickBackend;    // QT_QUICK_BACKEND
        QByteArray rhiBackend;      // QSG_RHI_BACKEND
        QByteArray alwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
        QByteArray galliumDriver;   // GALLIUM_DRIVER
        bool hasRenderNode = false; // a GPU's render node under /dev/dri
    };

    static Facts current();
    static bool prefersSoftware(const Facts &facts);
    // Whether windows draw with the software renderer, chosen by us or by the user.
    static bool drawsWithSoftware(const Facts &facts);
    // How long after a window asks for a frame it is drawn: a screen's refresh period. Only
    // the software renderer needs it: nothing holds its frames to the screen's pace, and
    // Qt asks for one 5 ms after the last, up to 200 frames a second, each drawn on the main
    // thread, of which a 60 Hz screen shows fewer than a third.
    static int frameIntervalMs(qreal refreshRate);
    // Call once the application object exists and before any Qt Quick window is made.
    static void apply();
};
