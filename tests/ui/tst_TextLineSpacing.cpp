// A TextEdit's lines stand the given spacing further apart, text appended later included.
#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include <QQuickItem>
#include <QtTest>

class TestTextLineSpacing : public QObject {
    Q_OBJECT

    // Distance between the starts of two lines, given by the positions of their first letters.
    static qreal linePitch(QQuickItem *edit, int upper = 0, int lower = 2)
    {
        QRectF first;
        QRectF second;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                  Q_ARG(int, upper));
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, second),
                                  Q_ARG(int, lower));
        return second.y() - first.y();
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void linesStandFurtherApart()
    {
        TestSupport::QmlTestHost host;
        QVERIFY2(host.loadText(QString::fromUtf8(R"(
import QtQuick
import Lanternfox
Item {
    property alias plain: plain
    property alias spaced: spaced
    TextEdit { id: plain; text: "a\nb"; font.pixelSize: 13; readOnly: true }
    TextEdit { id: spaced; y: 100; text: "a\nb"; font.pixelSize: 13; readOnly: true }
    TextLineSpacing { document: spaced.textDocument; spacing: 4 }
})"),
                               QSize(300, 300)),
                 qPrintable(host.lastError()));
        auto *plain = host.root()->property("plain").value<QQuickItem *>();
        auto *spaced = host.root()->property("spaced").value<QQuickItem *>();
        const qreal pitch = linePitch(plain);
        QVERIFY(pitch > 0);
        QCOMPARE(linePitch(spaced), pitch + 4);
        QVERIFY(spaced->implicitHeight() > plain->implicitHeight());

        // Appended as a streaming answer appends: the new lines are spaced too.
        QMetaObject::invokeMethod(spaced, "insert", Q_ARG(int, 3), Q_ARG(QString, "\nc\nd"));
        QMetaObject::invokeMethod(plain, "insert", Q_ARG(int, 3), Q_ARG(QString, "\nc\nd"));
        QCOMPARE(linePitch(spaced, 4, 6), linePitch(plain, 4, 6) + 4); // "c" to "d"
    }
};

QTEST_MAIN(TestTextLineSpacing)
#include "tst_TextLineSpacing.moc"
