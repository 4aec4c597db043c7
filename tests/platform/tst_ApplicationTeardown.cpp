#include "platform/ApplicationTeardown.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

namespace {

// Tells whether the application object still existed when it went.
class Probe : public QObject {
public:
    Probe(QString name, QStringList &log, QObject *parent = nullptr)
        : QObject(parent), m_name(std::move(name)), m_log(log)
    {}
    ~Probe() override
    {
        m_log.append(m_name + (QCoreApplication::instance() ? QStringLiteral(" with")
                                                            : QStringLiteral(" without")));
    }

private:
    QString m_name;
    QStringList &m_log;
};

} // namespace

// Runs without an application object of its own: each test makes and destroys one.
class TestApplicationTeardown : public QObject {
    Q_OBJECT
private slots:
    void deletedWhileTheApplicationStillExistsNewestFirst()
    {
        QStringList log;
        {
            int argc = 1;
            char name[] = "tst_ApplicationTeardown";
            char *argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            auto *first = new Probe(QStringLiteral("first"), log);
            // A child of the application object, as shared services are.
            auto *second = new Probe(QStringLiteral("second"), log, &app);
            auto *early = new Probe(QStringLiteral("early"), log);
            ApplicationTeardown::deleteBeforeApplicationEnds(first);
            ApplicationTeardown::deleteBeforeApplicationEnds(second);
            ApplicationTeardown::deleteBeforeApplicationEnds(early);
            delete early; // gone before: skipped, not deleted twice
            log.clear();
        }
        QCOMPARE(log, QStringList({QStringLiteral("second with"), QStringLiteral("first with")}));

        // A later application object runs the routine again for what is handed over then.
        {
            int argc = 1;
            char name[] = "tst_ApplicationTeardown";
            char *argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            ApplicationTeardown::deleteBeforeApplicationEnds(
                new Probe(QStringLiteral("later"), log));
        }
        QCOMPARE(log.last(), QStringLiteral("later with"));
    }
};

QTEST_APPLESS_MAIN(TestApplicationTeardown)
#include "tst_ApplicationTeardown.moc"
