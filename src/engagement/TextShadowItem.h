#pragma once

#include "ui/BlurredPictureItem.h"

#include <QFont>

// The soft shadow of one line of text, drawn without the text: `text` in `font`, cut with an
// ellipsis to the item's width less `margin` on each side, its top-left `margin` inside the
// item, falling and blurred as any blurred picture. Place it below the Text it shadows,
// reaching `margin` beyond it on every side; the picture is made once per text, size and
// setting.
class TextShadowItem : public BlurredPictureItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)

public:
    struct Shadow : Picture {
        QString text;
        QFont font;
    };

    explicit TextShadowItem(QQuickItem *parent = nullptr);

    // The shadow alone on a transparent picture (premultiplied ARGB).
    static QImage render(const Shadow &shadow);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);

protected:
    QImage draw(const Picture &picture) const override;

private:
    QString m_text;
    QFont m_font;
};
