#pragma once

#include "core/LibraryImage.h"
#include "platform/ClockTimers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class MainViewModel;

// The waits of the start-up routine.
struct StartupDelays {
    using ms = std::chrono::milliseconds;
    ms configurationPoll{120};
    ms configurationLimit{4000};
    ms beforeFade{260};
    ms fade{200}; // the views' cross-fade; the routine does not wait for it
    ms beforeLaunchAtLoginNotice{400};

    static StartupDelays none() { return {ms{0}, ms{0}, ms{0}, ms{0}, ms{0}}; }
};

// The start-up routine that runs behind the splash: language, tray item, launch count,
// video preload, the wait for the remote configuration, analytics, usage statistics, library
// images, the fade, the background update check and the launch-at-login notice. Every step
// that reaches outside the state object goes through Steps, and every wait through Delays on
// its clock, so tests run it with recorded calls and on a clock of their own.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    using ms = std::chrono::milliseconds;

    using Delays = StartupDelays;

    struct Steps {
        std::function<void(const QString &code)> setLanguage;
        std::function<void()> setupMenuBar;
        std::function<void()> requestReview;
        std::function<void()> preloadVideos;
        std::function<bool()> isConfigurationLoaded;
        std::function<void()> applyAnalyticsChoice;
        std::function<void()> logAppLaunched;
        std::function<void()> recomputeUsage;
        // Reads the library once; `done` runs later on this thread with what arrived.
        std::function<void(QObject *context, std::function<void(const QList<LibraryImage> &)> done)>
            fetchLibraryImages;
        std::function<void(const QString &line)> logUpdate;
        std::function<void()> checkForUpdatesInBackground;
        // The notice's own appearance; by default state->setShowLaunchAtLoginIntro(true).
        std::function<void()> showLaunchAtLoginIntro;

        // The process's own services (language handler, tray item, review requester, video
        // cache, remote configuration, analytics, usage statistics, update log and updater).
        static Steps standard(MainViewModel *state);
    };

    static inline const QString loadingConfigurationStatus =
        QStringLiteral("Loading Firebase configuration...");
    static inline const QString preparingUsageStatus = QStringLiteral("Preparing usage stats...");
    static inline const QString backgroundCheckLogLine =
        QStringLiteral("checkForUpdatesInBackground()");

    StartupSequence(MainViewModel *state, Steps steps, Delays delays = {},
                    QObject *parent = nullptr);

    // Where the waits run: the system's timers when none (they must outlive this). Set before
    // run().
    void setClock(ClockTimers *clock);

    bool isShowingSplash() const { return m_isShowingSplash; }
    QString splashStatus() const { return m_splashStatus; }
    const Delays &delays() const { return m_delays; }
    bool isRunning() const { return m_running; }
    bool isFinished() const { return m_finished; }
    // The routine's own waits so far, as it asked for them: the polls for the remote
    // configuration, the pause before the fade, and the fade once it has begun. A measured
    // start subtracts them to see the work.
    struct Waits {
        ms configuration{0};
        ms pause{0};
        ms fade{0};
    };
    Waits waits() const { return m_waits; }

    // Starts the routine; does nothing once the splash has gone or while it runs.
    void run();

signals:
    void isShowingSplashChanged();
    void splashStatusChanged();
    // The routine has done its last step.
    void finished();

private:
    void setSplashStatus(const QString &status);
    void after(ms delay, void (StartupSequence::*next)());
    void waitForConfiguration();
    void continueAfterConfiguration();
    void fadeOutSplash();
    void showLaunchAtLoginIntro();
    void finish();

    QPointer<MainViewModel> m_state;
    Steps m_steps;
    Delays m_delays;
    bool m_isShowingSplash = true;
    QString m_splashStatus = loadingConfigurationStatus;
    bool m_running = false;
    bool m_finished = false;
    ClockTimers *m_clock = nullptr;
    // The routine's next step after its current wait.
    std::unique_ptr<ClockTimers::Timer> m_wait;
    void (StartupSequence::*m_next)() = nullptr;
    // Runs out at the configuration's limit; the poll after that goes on without it.
    std::unique_ptr<ClockTimers::Timer> m_configurationLimit;
    bool m_configurationLimitPassed = false;
    Waits m_waits;
};
