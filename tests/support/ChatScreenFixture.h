#pragma once

#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StandinChatApp.h"
#include "chat/ChatViewModel.h"
#include "shell/MainViewModel.h"
#include "ui/ColorResource.h"

#include <QQmlProperty>
#include <QTest>

#include <memory>

namespace TestSupport {

// The chat screen over the stand-in and an empty real store, the first-run notices already
// acknowledged so that it opens on its empty state. Header only, like StandinChatApp.
class ChatScreenFixture : public StandinChatApp {
public:
    // Once per test case; false when the stand-in could not listen.
    bool start()
    {
        return StandinChatApp::start(StandinEnvironment::ChatSocket |
                                     StandinEnvironment::ConfigDatabase |
                                     StandinEnvironment::Analytics);
    }

    void begin()
    {
        StandinChatApp::begin();
        app().preferences()->setHasAcknowledgedDataRetention(true);
        app().preferences()->setHasAcknowledgedOnboarding(true);
    }

    void end()
    {
        host.reset();
        StandinChatApp::end();
    }

    // Loads the screen and waits until it has connected to the stand-in.
    bool load()
    {
        if (!loadView(host, QStringLiteral("chat/ChatView.qml"), QSize(1100, 760)))
            return false;
        return QTest::qWaitFor([&] { return chat->openConnectionCount() == 1; });
    }

    MainViewModel &app() { return *main; }
    QQuickItem *find(const QString &name) { return host->find(name); }
    ChatViewModel *session()
    {
        return host->root()->property("viewModel").value<ChatViewModel *>();
    }

    void saveBoth(const QString &name)
    {
        saveLightAndDark(host->window(), name, [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
    }

    // Colours as 8-bit ARGB: the views mix their colours in floating point. The property may
    // be a path, such as "palette.dark".
    static QRgb colorOf(QObject *item, const char *property = "color")
    {
        return QQmlProperty::read(item, QString::fromLatin1(property)).value<QColor>().rgba();
    }
    static QRgb named(const char *name) { return ColorResource::instance()->color(name).rgba(); }

    std::unique_ptr<QmlTestHost> host;
};

} // namespace TestSupport
