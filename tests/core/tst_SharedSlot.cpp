#include "TestEnvironment.h"

#include "core/SharedSlot.h"

#include <QApplication>
#include <memory>

namespace {

struct Service {
    int id = 0;
};
struct OtherService {
    int id = 0;
};

} // namespace

class TestSharedSlot : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Made on first use only; a test's own instance takes its place and, once taken out,
    // a new one is made on the next use.
    void makesOnceAndTakesATestsInstance()
    {
        using Slot = std::shared_ptr<Service>;
        sharedSlot<Slot>().reset();
        int made = 0;
        const auto make = [&made] { return std::make_shared<Service>(Service{++made}); };
        Service *first = sharedSlot<Slot>(make).get();
        QCOMPARE(sharedSlot<Slot>(make).get(), first);
        QCOMPARE(made, 1);

        auto own = std::make_shared<Service>(Service{99});
        sharedSlot<Slot>() = own;
        QCOMPARE(sharedSlot<Slot>(make)->id, 99);
        QCOMPARE(made, 1);

        sharedSlot<Slot>().reset();
        QCOMPARE(sharedSlot<Slot>(make)->id, 2);
        sharedSlot<Slot>().reset();
    }

    // Each holder type has a slot of its own; a raw pointer starts out empty.
    void eachHolderTypeHasItsOwnSlot()
    {
        QVERIFY(!sharedSlot<OtherService *>());
        OtherService other{7};
        sharedSlot<OtherService *>() = &other;
        QVERIFY(!sharedSlot<std::unique_ptr<OtherService>>());
        QCOMPARE(sharedSlot<OtherService *>([] { return new OtherService; })->id, 7);
        sharedSlot<OtherService *>() = nullptr;
    }
};

LANTERNFOX_TEST_MAIN(TestSharedSlot)
#include "tst_SharedSlot.moc"
