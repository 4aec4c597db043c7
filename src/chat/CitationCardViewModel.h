#pragma once

#include "core/WSCitation.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What one source card of an answer shows and does: its number, the host of its address and
// its title line, and the click that opens the address. Only http and https addresses with a
// host are opened; anything else (file:, javascript:, bare paths, ...) is shown but does
// nothing when clicked.
class CitationCardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // A map {url, title, cited_text} as the message list gives it.
    Q_PROPERTY(QVariantMap citation READ citationMap WRITE setCitation NOTIFY citationChanged)
    // 1-based position of the source in the answer.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString number READ number NOTIFY indexChanged)
    Q_PROPERTY(QString host READ host NOTIFY citationChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY citationChanged)

public:
    explicit CitationCardViewModel(QObject *parent = nullptr);

    // The title when it is present and not empty, else the host of the address, else the
    // address as it came.
    static QString displayTitle(const WSCitation &citation);
    // The host of the address; empty when it does not parse or has none.
    static QString hostOf(const QString &url);
    // Hands a web address to the desktop's default application; returns whether it did.
    static bool openAddress(const QString &url);
    static WSCitation citationFromMap(const QVariantMap &map);

    QVariantMap citationMap() const { return m_map; }
    void setCitation(const QVariantMap &map);
    int index() const { return m_index; }
    void setIndex(int index);
    QString number() const { return QString::number(m_index); }
    QString host() const { return hostOf(m_citation.url); }
    QString displayTitle() const { return displayTitle(m_citation); }

    // The card was clicked.
    Q_INVOKABLE bool open() const { return openAddress(m_citation.url); }

signals:
    void citationChanged();
    void indexChanged();

private:
    QVariantMap m_map;
    WSCitation m_citation;
    int m_index = 0;
};
