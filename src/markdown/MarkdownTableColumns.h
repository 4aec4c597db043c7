#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The column widths the pieces of one long table share, so that its rows line up from piece
// to piece: each piece widens them to its own cells, and every piece lays its columns out at
// the widest any piece has asked for. A table wider than its text column is scrolled sideways
// as one: every piece is at the shared scrollX, which the bar of its last piece moves.
class MarkdownTableColumns : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by MarkdownDocument.tableColumns")
    Q_PROPERTY(qreal scrollX READ scrollX WRITE setScrollX NOTIFY scrollXChanged)

public:
    explicit MarkdownTableColumns(QObject *parent = nullptr);

    const QList<qreal> &widths() const { return m_widths; }
    // Widens the columns to at least these widths: changed() when one grew.
    void widen(const QList<qreal> &widths);
    // Forgets the widths and the scroll (another text now begins at the table's place):
    // changed(), so that each piece shown widens them again to its own cells.
    void clear();
    qreal scrollX() const { return m_scrollX; }
    void setScrollX(qreal x);

signals:
    void changed();
    void scrollXChanged();

private:
    QList<qreal> m_widths;
    qreal m_scrollX = 0;
};
