#include "MenuBarActions.h"

#include "platform/AppConstants.h"
#include "platform/WindowSystem.h"
#include "shell/MainViewModel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJSEngine>
#include <QUrl>
#include <QWindow>

namespace {

std::function<void()> &quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

MenuBarActions &MenuBarActions::shared()
{
    static MenuBarActions *instance = [] {
        auto *actions = new MenuBarActions(nullptr);
        if (auto *app = QCoreApplication::instance())
            actions->moveToThread(app->thread());
        return actions;
    }();
    return *instance;
}

MenuBarActions *MenuBarActions::create(QQmlEngine *, QJSEngine *)
{
    MenuBarActions *actions = &shared();
    QJSEngine::setObjectOwnership(actions, QJSEngine::CppOwnership);
    return actions;
}

QWindow *MenuBarActions::mainAppWindow()
{
    return WindowSystem::findMainWindow(WindowSystem::HiddenWindows::Skip);
}

void MenuBarActions::showMainWindow()
{
    if (QWindow *window = mainAppWindow()) {
        WindowSystem::bringForward(window);
        return;
    }
    // The program handles its own scheme in-process (QDesktopServices' URL handler), so no
    // second process starts.
    QDesktopServices::openUrl(
        QUrl(QString::fromLatin1(AppConstants::urlScheme) + QStringLiteral("://openApp")));
}

void MenuBarActions::openApp()
{
    if (!mainAppWindow()) {
        MainViewModel &state = MainViewModel::shared();
        state.setShowSearchOverlay(false);
        state.setSettingsSidebarOption(SettingsOptions::Personalization);
        state.newChat();
    }
    showMainWindow();
}

void MenuBarActions::openUsageHistory()
{
    MainViewModel &state = MainViewModel::shared();
    state.prepareStateForMenuBarOpen();
    showMainWindow();
    state.setCurrentScreen(AppScreen::Settings);
    state.setSettingsSidebarOption(SettingsOptions::UsageHistory);
}

void MenuBarActions::quitApp()
{
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}

void MenuBarActions::setQuitHandlerForTesting(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}
