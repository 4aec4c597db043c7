#pragma once

#include "markdown/FrameSource.h"
#include "markdown/MarkdownDocument.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Stacks its children top to bottom like Column. Children wholly outside the band from
// visibleTop to visibleBottom (in its own coordinates) are hidden but keep their place, so
// the blocks of a long text that are out of sight leave the scene while the rest stays where
// it is. Children of no height take no place.
//
// Given a pacedDocument, it is that document's frame source: the document's pending text is
// parsed in this item's polish, which Qt Quick runs for each frame it draws, just before the
// layout of that frame (once per frame, however often polish runs in it, and at most about
// sixty times a second: a window drawn faster shows no more of a streamed text, and each
// parse builds the items of the blocks it adds). Outside a window
// the shared animation-driven source serves.
class MarkdownColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(MarkdownDocument *pacedDocument READ pacedDocument WRITE setPacedDocument NOTIFY
                   pacedDocumentChanged)
    Q_PROPERTY(qreal visibleTop READ visibleTop WRITE setVisibleTop NOTIFY visibleBandChanged)
    Q_PROPERTY(
        qreal visibleBottom READ visibleBottom WRITE setVisibleBottom NOTIFY visibleBandChanged)

public:
    explicit MarkdownColumn(QQuickItem *parent = nullptr);
    ~MarkdownColumn() override;

    // The shortest time between two parses of the paced document.
    static constexpr int minimumDeliveryGapMs = 15;

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    MarkdownDocument *pacedDocument() const;
    void setPacedDocument(MarkdownDocument *document);
    qreal visibleTop() const { return m_visibleTop; }
    void setVisibleTop(qreal top);
    qreal visibleBottom() const { return m_visibleBottom; }
    void setVisibleBottom(qreal bottom);

signals:
    void spacingChanged();
    void pacedDocumentChanged();
    void visibleBandChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    class PolishFrames : public FrameSource {
    public:
        explicit PolishFrames(MarkdownColumn *column) : m_column(column) {}
        void deliver() { deliverFrame(); }

    protected:
        void scheduleFrame() override;

    private:
        MarkdownColumn *m_column;
    };

    void watchWindow(QQuickWindow *window);
    // Asks for a frame to deliver in: at once, or when the shortest gap since the last
    // delivery has passed.
    void requestDeliveryFrame();
    qint64 deliveryWaitMs() const;

    qreal m_spacing = 0;
    // Polish runs again within a frame when rows are added; the document gets one turn a frame.
    bool m_deliveredThisFrame = false;
    QElapsedTimer m_lastDelivery;
    QTimer m_paceTimer;
    QMetaObject::Connection m_frameEnd;
    qreal m_visibleTop = -qInf();
    qreal m_visibleBottom = qInf();
    PolishFrames m_frames{this};
    QPointer<MarkdownDocument> m_document;
};
