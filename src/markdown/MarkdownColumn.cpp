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
    const qint64 wait = deliveryWaitMs();
    if (wait <= 0) {
        m_paceTimer.stop();
        polish(); // asks for the next frame
    } else if (!m_paceTimer.isActive()) {
        // A little late rather than early: a frame drawn just before the gap is over would
        // deliver nothing and cost a frame.
        m_paceTimer.start(int(wait) + 1);
    }
}

qint64 MarkdownColumn::deliveryWaitMs() const
{
    if (!m_lastDelivery.isValid())
        return 0;
    // Within a millisecond counts as over: timers and frames are not that exact.
    const qint64 waitNs =
        qint64(minimumDeliveryGapMs - 1) * 1000000 - m_lastDelivery.nsecsElapsed();
    return waitNs > 0 ? (waitNs + 999999) / 1000000 : 0;
}

void MarkdownColumn::updatePolish()
{
    // The document first: the blocks it changes are laid out in this same frame.
    if (m_frames.hasPendingRequests() && !m_deliveredThisFrame) {
        if (deliveryWaitMs() <= 0) {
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
