#pragma once

#include <QByteArray>
#include <QString>

// Whether Qt Quick draws with its software renderer instead of OpenGL. Without a GPU, OpenGL is
// Mesa's CPU rasteriser: it compiles a shader program per material on the CPU (tens of MiB of
// compiler and code) and draws no faster than the software renderer, which repaints only what
// changed. A choice the user made through Qt's own variables is left alone.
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
