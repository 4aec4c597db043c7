#include "StartupSequence.h"

#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "core/Publish.h"
#include "engagement/HowToUseController.h"
#include "engagement/HowToUseVideoCache.h"
#include "images/ImageGenerationState.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "tray/MenuBarManager.h"
#include "updates/AppUpdateManager.h"
#include "updates/UpdateLogger.h"
#include "usagecount/DudavaUsageManager.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Work the routine starts and does not wait for runs from the event loop, after the
// routine has moved on.
void later(std::function<void()> work)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

} // namespace

StartupSequence::Steps StartupSequence::Steps::standard(MainViewModel *state)
{
    Steps steps;
    steps.setLanguage = [](const QString &code) { LanguageHandler::shared().setLanguage(code); };
    // The usage figures are read for the item's count: at full stores that takes a while, so
    // it runs while the splash pauses rather than before.
    steps.setupMenuBar = [state] {
        later([state] {
            MenuBarManager::shared().setup(state, &DudavaUsageManager::shared(),
                                           &RemoteConfigurationService::shared());
        });
    };
    steps.requestReview = [] { ReviewRequester::request(); };
    // The walkthrough's player loads its media backend, and its card's shadow is drawn, on
    // workers ahead of the first showing: on the main thread they held the window up to a third
    // of a second and some 40 to 60 ms. Its view is built ahead too (HowToUsePreparation).
    steps.preloadVideos = [] {
        later([] {
            HowToUseVideoCache::preloadAll();
            HowToUseController::prepareAhead();
        });
    };
    steps.isConfigurationLoaded = [] {
        return RemoteConfigurationService::shared().isDataLoaded();
    };
    steps.applyAnalyticsChoice = [] {
        AnalyticsManager::shared().setCollectionEnabled(
            RemoteConfigurationService::shared().applicationConfig().isAnalyticsEnabled);
    };
    steps.logAppLaunched = [] { AnalyticsManager::shared().logAppLaunched(); };
    steps.recomputeUsage = [] { later([] { DudavaUsageManager::shared().recomputeUsage(true); }); };
    steps.fetchLibraryImages = [](QObject *context,
                                  std::function<void(const QList<LibraryImage> &)> done) {
        RemoteConfigurationService::shared().retrieveLibraryImages(context, std::move(done));
    };
    steps.logUpdate = [](const QString &line) { UpdateLogger::log(line); };
    steps.checkForUpdatesInBackground = [] {
        AppUpdateManager::shared().checkForUpdatesInBackground();
    };
    return steps;
}

StartupSequence::StartupSequence(MainViewModel *state, Steps steps, Delays delays, QObject *parent)
    : QObject(parent), m_state(state), m_steps(std::move(steps)), m_delays(delays)
{
    setClock(nullptr);
}

void StartupSequence::setClock(ClockTimers *clock)
{
    m_clock = clock ? clock : &ClockTimers::system();
    m_wait = m_clock->makeTimer([this] {
        if (const auto next = std::exchange(m_next, nullptr))
            (this->*next)();
    });
    m_configurationLimit = m_clock->makeTimer([this] { m_configurationLimitPassed = true; });
}

void StartupSequence::run()
{
    if (!m_isShowingSplash || m_running || !m_state)
        return;
    m_running = true;
    MainViewModel &state = *m_state;

    if (m_steps.setLanguage)
        m_steps.setLanguage(state.preferences()->userLanguageCode());
    if (m_steps.setupMenuBar)
        m_steps.setupMenuBar();

    state.preferences()->setAppLaunchCounter(state.preferences()->appLaunchCounter() + 1);
    if (state.preferences()->appLaunchCounter() == 2 && m_steps.requestReview)
        m_steps.requestReview();

    if (m_steps.preloadVideos)
        m_steps.preloadVideos();

    setSplashStatus(loadingConfigurationStatus);
    m_configurationLimitPassed = false;
    m_configurationLimit->start(m_delays.configurationLimit);
    waitForConfiguration();
}

void StartupSequence::waitForConfiguration()
{
    // The check comes before the first sleep, so a loaded configuration costs no wait.
    const bool loaded = m_steps.isConfigurationLoaded && m_steps.isConfigurationLoaded();
    if (loaded || m_configurationLimitPassed || m_delays.configurationLimit <= ms::zero()) {
        m_configurationLimit->stop();
        continueAfterConfiguration();
        return;
    }
    m_waits.configuration += m_delays.configurationPoll;
    after(m_delays.configurationPoll, &StartupSequence::waitForConfiguration);
}

void StartupSequence::continueAfterConfiguration()
{
    if (m_steps.applyAnalyticsChoice)
        m_steps.applyAnalyticsChoice();
    if (m_steps.logAppLaunched)
        m_steps.logAppLaunched();

    setSplashStatus(preparingUsageStatus);
    if (m_steps.recomputeUsage)
        m_steps.recomputeUsage();

    if (m_steps.fetchLibraryImages) {
        m_steps.fetchLibraryImages(this, [](const QList<LibraryImage> &images) {
            // Images already in place are never replaced, and an empty answer changes nothing.
            ImageGenerationState &state = ImageGenerationState::shared();
            if (!images.isEmpty() && state.imageGenerationLibraryImages().isEmpty())
                state.setImageGenerationLibraryImages(images);
        });
    }

    m_waits.pause = m_delays.beforeFade;
    after(m_delays.beforeFade, &StartupSequence::fadeOutSplash);
}

void StartupSequence::fadeOutSplash()
{
    m_isShowingSplash = false;
    m_waits.fade = m_delays.fade;
    emit isShowingSplashChanged();

    if (m_steps.logUpdate)
        m_steps.logUpdate(backgroundCheckLogLine);
    if (m_steps.checkForUpdatesInBackground)
        m_steps.checkForUpdatesInBackground();

    if (m_state && m_state->pendingLaunchAtLoginIntro() &&
        !m_state->preferences()->hasShownLaunchAtLoginIntro()) {
        m_state->setPendingLaunchAtLoginIntro(false);
        after(m_delays.beforeLaunchAtLoginNotice, &StartupSequence::showLaunchAtLoginIntro);
        return;
    }
    finish();
}

void StartupSequence::showLaunchAtLoginIntro()
{
    if (m_state) {
        // The shown flag is stored before the notice appears.
        m_state->preferences()->setHasShownLaunchAtLoginIntro(true);
        if (m_steps.showLaunchAtLoginIntro)
            m_steps.showLaunchAtLoginIntro();
        else
            m_state->setShowLaunchAtLoginIntro(true);
    }
    finish();
}

void StartupSequence::finish()
{
    m_running = false;
    m_finished = true;
    emit finished();
}

void StartupSequence::setSplashStatus(const QString &status)
{
    publish(m_splashStatus, status, this, &StartupSequence::splashStatusChanged);
}

void StartupSequence::after(ms delay, void (StartupSequence::*next)())
{
    // The system's timers are precise: a coarse one may end the waits up to a twentieth late.
    m_next = next;
    m_wait->start(delay);
}
