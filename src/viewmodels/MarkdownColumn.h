#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Stacks its children top to bottom like Column, but keeps the place of children that are
// hidden. MarkdownView hides the blocks of a long text that are out of sight, so that they
// leave the scene while the rest stays where it is. Children of no height take no place.
class MarkdownColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit MarkdownColumn(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    qreal m_spacing = 0;
};
