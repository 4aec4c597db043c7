/*
 * Each limit is a static constexpr getter that forwards to InputLimits, so C++ can use it in
 * constant expressions while QML reads it as a property that needs no change signal.
 */
#pragma once

#include "core/InputLimits.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Named only as pointers in create, so declarations are enough here.
class QJSEngine;
class QQmlEngine;

// The limits of what the user puts in, for the views (the numbers are InputLimits'), and the
// character counting they are measured in: user-perceived characters.
class TextLimits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int composerCharacters READ composerCharacters CONSTANT)
    Q_PROPERTY(int composerCounterMargin READ composerCounterMargin CONSTANT)
    Q_PROPERTY(int attachmentCount READ attachmentCount CONSTANT)
    Q_PROPERTY(int pastedTextCount READ pastedTextCount CONSTANT)
    Q_PROPERTY(int pastedTextCharacters READ pastedTextCharacters CONSTANT)
    Q_PROPERTY(qint64 imageBytes READ imageBytes CONSTANT)
    Q_PROPERTY(qint64 pdfBytes READ pdfBytes CONSTANT)
    Q_PROPERTY(qint64 totalAttachmentBytes READ totalAttachmentBytes CONSTANT)
    Q_PROPERTY(int pdfPages READ pdfPages CONSTANT)
    Q_PROPERTY(int nameCharacters READ nameCharacters CONSTANT)

public:
    // The QML engine finds this function by its name and signature and calls it instead of
    // constructing the singleton itself.
    static TextLimits *create(QQmlEngine *, QJSEngine *);

    // The result can be smaller than text.size(): an e followed by a combining accent is two
    // UTF-16 units but one character.
    Q_INVOKABLE static int characterCount(const QString &text);
    // The first count characters of text (all of it when shorter).
    Q_INVOKABLE static QString prefix(const QString &text, int count);

    static constexpr int composerCharacters() { return InputLimits::composerCharacters; }
    static constexpr int composerCounterMargin() { return InputLimits::composerCounterMargin; }
    static constexpr int attachmentCount() { return InputLimits::attachmentCount; }
    static constexpr int pastedTextCount() { return InputLimits::pastedTextCount; }
    // The cast narrows to the int that the property declares, so the InputLimits value must fit in
    // an int.
    static constexpr int pastedTextCharacters() { return int(InputLimits::pastedTextCharacters); }
    static constexpr qint64 imageBytes() { return InputLimits::imageBytes; }
    static constexpr qint64 pdfBytes() { return InputLimits::pdfBytes; }
    static constexpr qint64 totalAttachmentBytes() { return InputLimits::totalAttachmentBytes; }
    static constexpr int pdfPages() { return InputLimits::pdfPages; }
    static constexpr int nameCharacters() { return InputLimits::nameCharacters; }
};
