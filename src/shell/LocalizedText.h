#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A text known only at run time in the interface language, looked up whole: a reply that is
// one of the fixed English texts shows translated, any other text as it is. Follows language
// switches. Done here rather than with qsTr in a binding, so that a long reply growing chunk
// by chunk never passes through the script engine. Main thread only.
class LocalizedText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit LocalizedText(QObject *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString text() const { return m_text; }

signals:
    void sourceChanged();
    void textChanged();

private:
    void update();

    QString m_source;
    QString m_text;
};
