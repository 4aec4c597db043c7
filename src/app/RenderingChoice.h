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
    // Call once the application object exists and before any Qt Quick window is made.
    static void apply();
};
