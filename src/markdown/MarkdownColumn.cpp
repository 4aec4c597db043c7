#include "MarkdownColumn.h"

#include "markdown/MarkdownDocument.h"

#include <QQuickWindow>

MarkdownColumn::MarkdownColumn(QQuickItem *parent) : QQuickItem(parent)
{
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, &QQuickItem::polish);
}

MarkdownColumn::~MarkdownColumn()
{
    if (m_document)
        m_document->setFrameSource(nullptr);
}

void MarkdownColumn::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void MarkdownColumn::setVisibleTop(qreal top)
{
    if (top == m_visibleTop)
        return;
    m_visibleTop = top;
    emit visibleBandChanged();
    polish();
}

void MarkdownColumn::setVisibleBottom(qreal bottom)
{
    if (bottom == m_visibleBottom)
        return;
    m_visibleBottom = bottom;
    emit visibleBandChanged();
    polish();
}

MarkdownDocument *MarkdownColumn::pacedDocument() const
{
    return m_document;
}

void MarkdownColumn::setPacedDocument(MarkdownDocument *document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->setFrameSource(nullptr);
    m_document = document;
    if (m_document)
        m_document->setFrameSource(&m_frames);
    emit pacedDocumentChanged();
}

void MarkdownColumn::PolishFrames::scheduleFrame()
{
    if (m_column->window()) {
        m_column->requestDeliveryFrame();
    } else {
        FrameSource::shared()->requestFrame(m_column, [this] { deliverFrame(); });
    }
}

void MarkdownColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        connect(value.item, &QQuickItem::heightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, &QQuickItem::heightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemSceneChange) {
        watchWindow(value.window);
        if (value.window && m_frames.hasPendingRequests())
            requestDeliveryFrame(); // requests made outside a window
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownColumn::watchWindow(QQuickWindow *window)
{
    disconnect(m_frameEnd);
    m_deliveredThisFrame = false;
    if (!window)
        return;
    // Emitted on this thread once per frame, after its polish.
    m_frameEnd = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        m_deliveredThisFrame = false;
        if (m_frames.hasPendingRequests())
            requestDeliveryFrame();
    });
}

void MarkdownColumn::requestDeliveryFrame()
{
    const qint64 since =
        m_lastDelivery.isValid() ? m_lastDelivery.elapsed() : qint64(minimumDeliveryGapMs);
    if (since >= minimumDeliveryGapMs) {
        m_paceTimer.stop();
        polish(); // asks for the next frame
    } else if (!m_paceTimer.isActive()) {
        m_paceTimer.start(int(minimumDeliveryGapMs - since));
    }
}

void MarkdownColumn::updatePolish()
{
    // The document first: the blocks it changes are laid out in this same frame.
    if (m_frames.hasPendingRequests() && !m_deliveredThisFrame) {
        if (!m_lastDelivery.isValid() || m_lastDelivery.elapsed() >= minimumDeliveryGapMs) {
            m_deliveredThisFrame = true;
            m_lastDelivery.start();
            m_frames.deliver();
        } else {
            requestDeliveryFrame();
        }
    }

    qreal y = 0;
    bool first = true;
    const QList<QQuickItem *> children = childItems();
    for (QQuickItem *child : children) {
        if (child->height() <= 0)
            continue;
        if (!first)
            y += m_spacing;
        child->setY(y);
        child->setVisible(y + child->height() >= m_visibleTop && y <= m_visibleBottom);
        y += child->height();
        first = false;
    }
    setImplicitHeight(y);
}
