/*
 * Decides whether the advert strip shows, what it contains and whether its picture may animate.
 * The getters look the advert up in the remote configuration on each call, so nothing is cached
 * and a changed() signal is enough to refresh them. The animation flag is the exception: it is
 * stored, and recomputed when the configuration, the close state or the window changes.
 */
#include "AdvertBannerModel.h"

#include "backend/RemoteConfigurationService.h"
#include "reviews/EngagementLinks.h"
#include "ui/ShownWatch.h"

#include <QLocale>

namespace {

// The outer optional tells whether an override is set, the inner one which region it gives. A set
// override with an empty inner value means no region, not the system's.
std::optional<std::optional<QString>> &regionOverride()
{
    static std::optional<std::optional<QString>> region;
    return region;
}

} // namespace

AdvertBannerModel::AdvertBannerModel(QObject *parent)
    : QObject(parent), m_config(&RemoteConfigurationService::shared())
{
    connect(m_config.data(), &RemoteConfigurationService::advertConfigChanged, this,
            &AdvertBannerModel::changed);
    // A strip closed or switched off keeps its picture loaded but out of sight: its frames
    // would still make the window draw.
    connect(this, &AdvertBannerModel::changed, this, &AdvertBannerModel::updatePlaysAnimation);
}

void AdvertBannerModel::setWindow(QWindow *window)
{
    // Setting the same window again must not connect its signals a second time.
    if (m_window == window)
        return;
    // Drops all connections from the old window at once, so its later changes no longer reach this
    // model.
    if (m_window)
        disconnect(m_window.data(), nullptr, this, nullptr);
    m_window = window;
    if (window) {
        connect(window, &QWindow::visibilityChanged, this,
                &AdvertBannerModel::updatePlaysAnimation);
        connect(window, &QWindow::windowStateChanged, this,
                &AdvertBannerModel::updatePlaysAnimation);
        // QPointer is already null when destroyed is emitted, so the update sees no window and
        // stops the animation.
        connect(window, &QObject::destroyed, this, &AdvertBannerModel::updatePlaysAnimation);
    }
    emit windowChanged();
    updatePlaysAnimation();
}

void AdvertBannerModel::updatePlaysAnimation()
{
    const bool plays = shouldShow() && ShownWatch::isWindowShown(m_window);
    // Window signals can arrive without changing the outcome; the property then stays silent.
    if (plays == m_playsAnimation)
        return;
    m_playsAnimation = plays;
    emit playsAnimationChanged();
}

void AdvertBannerModel::setRegionForTesting(std::optional<QString> region)
{
    regionOverride() = region;
}

std::optional<QString> AdvertBannerModel::currentRegion()
{
    if (regionOverride()) {
        const std::optional<QString> &region = *regionOverride();
        if (!region || region->isEmpty())
            return std::nullopt;
        return region;
    }
    // A system locale without a territory gives no region; otherwise the result is a code such as
    // "US".
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToCode(territory);
}

bool AdvertBannerModel::shouldShow(const AdvertConfiguration &config,
                                   const std::optional<QString> &region, bool dismissed)
{
    // All three must hold: not closed, switched on in the configuration, and an advert available
    // for this region.
    return !dismissed && config.showAdvert && config.content(region).has_value();
}

std::optional<AdvertContent> AdvertBannerModel::advert() const
{
    if (!m_config)
        return std::nullopt;
    return m_config->advertConfig().content(currentRegion());
}

bool AdvertBannerModel::shouldShow() const
{
    // The configuration is held by a QPointer, so once the service is gone the strip hides and the
    // other getters return false or empty.
    return m_config && shouldShow(m_config->advertConfig(), currentRegion(), m_dismissed);
}

bool AdvertBannerModel::showHeadings() const
{
    return m_config && m_config->advertConfig().showHeadings;
}

bool AdvertBannerModel::showTextButton() const
{
    return m_config && m_config->advertConfig().showTextButton;
}

QString AdvertBannerModel::buttonText() const
{
    return m_config ? m_config->advertConfig().advertButtonText : QString();
}

QString AdvertBannerModel::title() const
{
    const auto content = advert();
    return content ? content->advertTitle : QString();
}

QString AdvertBannerModel::subtitle() const
{
    const auto content = advert();
    return content ? content->advertSubTitle : QString();
}

QString AdvertBannerModel::imageUrl() const
{
    const auto content = advert();
    return content ? content->advertImageURL : QString();
}

void AdvertBannerModel::openAdvert()
{
    const auto content = advert();
    if (!content || content->advertActionURL.isEmpty())
        return;
    // Strict parsing makes a malformed address invalid instead of repairing it, and the check
    // below then refuses it.
    const QUrl url(content->advertActionURL, QUrl::StrictMode);
    if (!EngagementLinks::isOpenableAdvertUrl(url))
        return;
    EngagementLinks::open(url);
}

void AdvertBannerModel::close()
{
    if (m_dismissed)
        return;
    // Nothing here resets this, so the strip stays closed for the model's lifetime. The signal
    // also stops the animation through the constructor's connection.
    m_dismissed = true;
    emit changed();
}
