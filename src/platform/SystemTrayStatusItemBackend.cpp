/*
 * Shows a tray icon with a menu, painting the title into the icon's picture. createItem() first
 * checks that a tray is there, then builds an item that wires its callbacks, draws itself and
 * appears. Each later change of title redraws picture and tooltip through apply(). The drawing and
 * tooltip helpers are static and need no tray.
 */
#include "SystemTrayStatusItemBackend.h"

#include "platform/AppConstants.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

bool hasWidgetsApplication()
{
    // QMenu is a widget and needs a QApplication; a plain QGuiApplication is not enough.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

class SystemTrayStatusItem : public StatusItem {
public:
    SystemTrayStatusItem(StatusItemBackend::Callbacks callbacks,
                         SystemTrayStatusItemBackend::IconRenderer renderer)
        : m_callbacks(std::move(callbacks)), m_renderer(std::move(renderer))
    {
        for (const StatusItemBackend::Command &command : std::as_const(m_callbacks.menu)) {
            // Each command gets an action, even one without a title or function, so that action i
            // stays paired with menu entry i when the titles are refreshed below.
            QAction *action = m_menu.addAction(command.title ? command.title() : QString());
            const auto run = command.action;
            QObject::connect(action, &QAction::triggered, action, [run] {
                if (run)
                    run();
            });
        }
        // Titles are read when the menu opens, so a language switch reaches them.
        QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] {
            const QList<QAction *> actions = m_menu.actions();
            for (qsizetype i = 0; i < actions.size() && i < m_callbacks.menu.size(); ++i) {
                if (m_callbacks.menu[i].title)
                    actions[i]->setText(m_callbacks.menu[i].title());
            }
        });
        if (!m_callbacks.menu.isEmpty())
            m_icon.setContextMenu(&m_menu);
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // Only a plain click counts; double clicks, middle clicks and context
                             // menu requests arrive here with other reasons and are ignored.
                             if (reason == QSystemTrayIcon::Trigger && m_callbacks.activated)
                                 m_callbacks.activated();
                         });
        // The icon needs its picture before show(), as Qt warns about a tray icon shown without
        // one.
        apply();
        m_icon.show();
    }

    ~SystemTrayStatusItem() override
    {
        m_icon.hide();
        m_icon.setContextMenu(nullptr);
    }

    void setTitle(const QString &title) override
    {
        if (title == m_title)
            return;
        m_title = title;
        apply();
    }
    QString title() const override { return m_title; }
    QRect geometry() const override { return m_icon.geometry(); }

private:
    void apply()
    {
        constexpr int size = 64;
        const QImage base = m_renderer ? m_renderer(QSize(size, size)) : QImage();
        m_icon.setIcon(
            QIcon(QPixmap::fromImage(SystemTrayStatusItemBackend::iconImage(base, m_title, size))));
        m_icon.setToolTip(SystemTrayStatusItemBackend::toolTip(m_title));
    }

    StatusItemBackend::Callbacks m_callbacks;
    SystemTrayStatusItemBackend::IconRenderer m_renderer;
    // Declared before m_icon and so destroyed after it: the icon never outlives the menu it points
    // to.
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    QString m_title;
};

} // namespace

bool SystemTrayStatusItemBackend::isAvailable() const
{
    // Asking under the headless platform is harmless, but showing an icon there warns.
    return mayBecomeAvailable() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayStatusItemBackend::mayBecomeAvailable() const
{
    // Tested before the platform, so a program without widgets gets false here and createItem()
    // gives it no item.
    if (!hasWidgetsApplication())
        return false;
    return !WindowSystem::isHeadless();
}

std::unique_ptr<StatusItem> SystemTrayStatusItemBackend::createItem(Callbacks callbacks)
{
    if (!isAvailable())
        return nullptr;
    return std::make_unique<SystemTrayStatusItem>(std::move(callbacks), m_icon);
}

QImage SystemTrayStatusItemBackend::iconImage(const QImage &icon, const QString &title, int size)
{
    QImage image;
    if (!icon.isNull()) {
        image = icon.size() == QSize(size, size)
                    ? icon
                    : icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Gives the painter a format with alpha. The image is implicitly shared, so converting and
        // painting detach it and the caller's icon stays unchanged.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    // Also reached when there is no renderer or scaling failed; the title is then painted on a
    // transparent square.
    if (image.isNull()) {
        image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (title.isEmpty())
        return image;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A dark band across the lower part keeps the count readable on any tray colour; long
    // counts get a smaller font rather than being cut.
    const qreal bandHeight = size * 0.5;
    // At size 64 the band is 32 pixels high and starts at y = 32.
    const QRectF band(0, size - bandHeight, size, bandHeight);
    QPainterPath path;
    path.addRoundedRect(band, size * 0.12, size * 0.12);
    painter.fillPath(path, QColor(20, 20, 20, 230));

    QFont font = painter.font();
    font.setBold(true);
    qreal pixelSize = bandHeight * 0.85;
    font.setPixelSize(int(pixelSize));
    // At size 64 the font starts at 27 pixels (32 * 0.85 = 27.2) and shrinks until the title fits
    // in about 60. The limit is tested before each step, so 6.2 still goes down to 5.2 and the
    // smallest font is 5 pixels.
    while (pixelSize > 6 && QFontMetricsF(font).horizontalAdvance(title) > size * 0.94) {
        pixelSize -= 1;
        font.setPixelSize(int(pixelSize));
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, title);
    return image;
}

QString SystemTrayStatusItemBackend::toolTip(const QString &title)
{
    const QString name = QString::fromLatin1(AppConstants::displayName);
    return title.isEmpty() ? name : name + QLatin1Char('\n') + title;
}
