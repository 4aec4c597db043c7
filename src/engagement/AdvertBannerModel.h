#pragma once

#include "core/AdvertConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

class RemoteConfigurationService;

// What the advert strip shows: the advert the configuration has for the user's region,
// resolved afresh on every change, and whether the strip shows at all. It lives as long as
// the strip, so a close holds only while the strip stays in the window.
class AdvertBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shouldShow READ shouldShow NOTIFY changed)
    Q_PROPERTY(bool dismissedThisSession READ dismissedThisSession NOTIFY changed)
    Q_PROPERTY(bool showHeadings READ showHeadings NOTIFY changed)
    Q_PROPERTY(bool showTextButton READ showTextButton NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
    // The window the strip is drawn in: an animated picture plays only while it is on screen.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool playsAnimation READ playsAnimation NOTIFY playsAnimationChanged)
public:
    explicit AdvertBannerModel(QObject *parent = nullptr);

    // Tests: the region used instead of the system's ("" = a locale without one).
    static void setRegionForTesting(std::optional<QString> region);
    static std::optional<QString> currentRegion();

    // The strip's visibility for a configuration, region and close state.
    static bool shouldShow(const AdvertConfiguration &config, const std::optional<QString> &region,
                           bool dismissed);

    bool shouldShow() const;
    bool dismissedThisSession() const { return m_dismissed; }
    bool showHeadings() const;
    bool showTextButton() const;
    QString buttonText() const;
    QString title() const;
    QString subtitle() const;
    QString imageUrl() const;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    // False while the strip does not show, or its window is hidden or minimised (or there is
    // none): nothing is drawn then.
    bool playsAnimation() const { return m_playsAnimation; }

    // A tap on the strip: opens the advert's link when it is http, https or mailto.
    Q_INVOKABLE void openAdvert();
    Q_INVOKABLE void close();

signals:
    void changed();
    void windowChanged();
    void playsAnimationChanged();

private:
    std::optional<AdvertContent> advert() const;

    void updatePlaysAnimation();

    QPointer<RemoteConfigurationService> m_config;
    QPointer<QWindow> m_window;
    bool m_playsAnimation = false;
    bool m_dismissed = false;
};
