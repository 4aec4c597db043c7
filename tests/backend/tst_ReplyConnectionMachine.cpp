// The reply's connection machine on a hand-moved clock: every transition as a row of inputs
// and the steps, state and pending timers they lead to.
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "backend/ReplyConnectionMachine.h"
#include "backend/StreamedAnswer.h"

#include <QTest>

using namespace std::chrono_literals;
using Step = ReplyConnectionMachine::Step;
using State = ReplyConnectionMachine::State;

namespace {

// The chat reply's limit.
constexpr qsizetype maxReplyCharacters = 512 * 1024;

// The order is the wait for a connection, the silence limit, and the number of resends. Only the
// silence differs between tests; the 5 s and the 2 are what the rows below count with.
ReplyConnectionMachine::Rules rules(std::chrono::milliseconds silence)
{
    return {5000ms, silence, 2};
}

// These names are what the table rows are written in. The switch has no default, so a compiler can
// warn when a new step lacks a name; a value outside the enum gives an empty string, which matches
// no row.
QString stepName(Step step)
{
    switch (step) {
    case Step::Send:
        return QStringLiteral("send");
    case Step::Reconnect:
        return QStringLiteral("reconnect");
    case Step::Disconnect:
        return QStringLiteral("disconnect");
    case Step::ResendAfterReconnect:
        return QStringLiteral("resend");
    case Step::GiveUp:
        return QStringLiteral("give up");
    }
    return {};
}

QString stateName(State state)
{
    switch (state) {
    case State::Idle:
        return QStringLiteral("idle");
    case State::Waiting:
        return QStringLiteral("waiting");
    case State::Sending:
        return QStringLiteral("sending");
    }
    return {};
}

} // namespace

// Drives the machine without any socket: the tests call its inputs directly, a callback records
// the steps it asks for, and time passes only when the clock is advanced.
class TestReplyConnectionMachine : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Inputs: "begin" (connection open), "begin offline", "open", "text" (an event that puts
    // text in the answer), "event" (one that does not), "drop", "end", "+N" (N ms pass).
    void transitions_data()
    {
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("resends");
        QTest::addColumn<int>("timers"); // pending: the wait and the silence limit

        // Longer than the 5 s wait, so in most rows the wait ends first. Two rows use 1000 ms to
        // get the opposite order.
        const int silence = 60000;
        using L = QStringList;
        QTest::newRow("open connection: sent at once")
            << silence << L{"begin"} << L{"send"} << "sending" << 0 << 1;
        // One millisecond before the wait ends both timers are still pending, the wait with 1 ms
        // left and the silence limit with 55001 ms.
        QTest::newRow("closed connection: reconnect and wait")
            << silence << L{"begin offline", "+4999"} << L{"reconnect"} << "waiting" << 0 << 2;
        QTest::newRow("sent once the connection opens")
            << silence << L{"begin offline", "+4999", "open"} << L{"reconnect", "send"} << "sending"
            << 0 << 1;
        QTest::newRow("wait of 5 s runs out: resent")
            << silence << L{"begin offline", "+5000"} << L{"reconnect", "resend"} << "waiting" << 1
            << 2;
        // The first wait and the waits after both resends take 5 s each. When the third runs out
        // no resend is left, so the machine gives up after 15 s and leaves no timer.
        QTest::newRow("every wait runs out: two resends, then given up")
            << silence << L{"begin offline", "+5000", "+5000", "+5000"}
            << L{"reconnect", "resend", "resend", "give up"} << "idle" << 2 << 0;
        // A drop only yields "resend" and a new wait; "send" follows once the connection opens.
        // That makes three sends in all, the first one and two resends.
        QTest::newRow("drops before any text: two resends, then given up")
            << silence << L{"begin", "drop", "open", "drop", "open", "drop"}
            << L{"send", "resend", "send", "resend", "send", "give up"} << "idle" << 2 << 0;
        QTest::newRow("drop while waiting counts as a drop")
            << silence << L{"begin offline", "drop"} << L{"reconnect", "resend"} << "waiting" << 1
            << 2;
        // Once text has arrived a drop no longer leads to a resend, so the count stays 0 although
        // both resends were still available.
        QTest::newRow("drop after text: given up at once")
            << silence << L{"begin", "text", "drop"} << L{"send", "give up"} << "idle" << 0 << 0;
        QTest::newRow("events without text do not stop a resend")
            << silence << L{"begin", "event", "event", "drop"} << L{"send", "resend"} << "waiting"
            << 1 << 2;
        // The machine asks for the disconnect itself and goes on to the resend in the same step of
        // the clock. The silence uses up one resend, not two.
        QTest::newRow("silent backend: closed after 60 s and resent")
            << silence << L{"begin", "+59999", "+1"} << L{"send", "disconnect", "resend"}
            << "waiting" << 1 << 2;
        // 177998 ms pass in all, but no gap between events reaches 60000 ms, so nothing is closed.
        QTest::newRow("every event starts the silence over")
            << silence << L{"begin", "+59000", "event", "+58999", "text", "+59999"} << L{"send"}
            << "sending" << 0 << 1;
        QTest::newRow("silence after text: closed and given up")
            << silence << L{"begin", "text", "+60000"} << L{"send", "disconnect", "give up"}
            << "idle" << 0 << 0;
        // 118999 ms pass since the first send. Without a fresh start at the resend, the limit
        // would have struck 1000 ms after the connection reopened.
        QTest::newRow("silence counts from the resend")
            << silence << L{"begin", "+59000", "drop", "open", "+59999"}
            << L{"send", "resend", "send"} << "sending" << 1 << 1;
        // The silence limit runs out after 1000 ms without a step and is not started again, which
        // leaves the wait as the one pending timer.
        QTest::newRow("silence is not checked while waiting")
            << 1000 << L{"begin offline", "+4999"} << L{"reconnect"} << "waiting" << 0 << 1;
        // The resend starts the silence limit again next to the new wait, so two timers are
        // pending once more.
        QTest::newRow("a wait outlasting a short silence still resends")
            << 1000 << L{"begin offline", "+5000"} << L{"reconnect", "resend"} << "waiting" << 1
            << 2;
        QTest::newRow("end cancels the wait: its deadline does nothing")
            << silence << L{"begin offline", "+1200", "end", "+100000"} << L{"reconnect"} << "idle"
            << 0 << 0;
        // The second wait starts at 3000 ms and ends at 8000 ms. The clock stops at 7999 ms, well
        // past the 5000 ms at which the first wait would have ended, and no resend has come.
        QTest::newRow("a new reply replaces the wait, never chained")
            << silence << L{"begin offline", "+3000", "begin offline", "+4999"}
            << L{"reconnect", "reconnect"} << "waiting" << 0 << 2;
        // At 8000 ms exactly one resend follows, the one of the second wait.
        QTest::newRow("the new wait keeps its own deadline")
            << silence << L{"begin offline", "+3000", "begin offline", "+5000"}
            << L{"reconnect", "reconnect", "resend"} << "waiting" << 1 << 2;
        QTest::newRow("a new reply starts the resends over")
            << silence << L{"begin", "drop", "open", "drop", "end", "begin"}
            << L{"send", "resend", "send", "resend", "send"} << "sending" << 0 << 1;
        // end() leaves the count alone; the row above shows that begin() is what clears it.
        QTest::newRow("the resends stay readable after the end")
            << silence << L{"begin", "drop", "open", "end"} << L{"send", "resend", "send"} << "idle"
            << 1 << 0;
        QTest::newRow("an open connection outside a wait sends nothing")
            << silence << L{"begin", "open", "open"} << L{"send"} << "sending" << 0 << 1;
        QTest::newRow("idle: nothing reacts")
            << silence << L{"open", "text", "drop", "+100000", "end"} << L{} << "idle" << 0 << 0;
        QTest::newRow("too long: closed and given up")
            << silence << L{"begin", "text", "too long", "+100000"}
            << L{"send", "disconnect", "give up"} << "idle" << 0 << 0;
        // Too long an answer is final even where a drop would still be resent. The drop that
        // follows finds the machine idle and adds no step.
        QTest::newRow("too long before any text: given up, not resent")
            << silence << L{"begin", "too long", "drop"} << L{"send", "disconnect", "give up"}
            << "idle" << 0 << 0;
        QTest::newRow("after the end: too long does nothing")
            << silence << L{"begin", "end", "too long"} << L{"send"} << "idle" << 0 << 0;
        QTest::newRow("after the end: drops and time do nothing")
            << silence << L{"begin", "end", "drop", "+100000"} << L{"send"} << "idle" << 0 << 0;
    }
    void transitions()
    {
        QFETCH(int, silenceMs);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        QFETCH(int, resends);
        QFETCH(int, timers);

        ManualClock clock;
        QStringList taken;
        // The callback and the machine use the list and the clock, which are declared first and so
        // outlive the machine.
        ReplyConnectionMachine machine([&](Step step) { taken << stepName(step); },
                                       rules(std::chrono::milliseconds(silenceMs)), clock);
        // A "+N" input is the number after the sign in milliseconds, so "+4999" advances the clock
        // by 4999. A word that is not known fails the row, so a typing error cannot pass as an
        // input without effect.
        for (const QString &input : inputs) {
            if (input == "begin")
                machine.begin(true);
            else if (input == "begin offline")
                machine.begin(false);
            else if (input == "open")
                machine.connectionOpened();
            else if (input == "text")
                machine.eventArrived(true);
            else if (input == "event")
                machine.eventArrived(false);
            else if (input == "drop")
                machine.connectionDropped();
            else if (input == "end")
                machine.end();
            else if (input == "too long")
                machine.passedLengthLimit();
            else if (input.startsWith('+'))
                clock.advance(std::chrono::milliseconds(input.mid(1).toInt()));
            else
                QFAIL(qPrintable("unknown input " + input));
        }
        QCOMPARE(taken, steps);
        QCOMPARE(stateName(machine.state()), state);
        QCOMPARE(machine.isWaiting(), state == "waiting");
        QCOMPARE(machine.resendCount(), resends);
        // Finds timers left behind that the steps alone would not show, for instance after giving
        // up.
        QCOMPARE(clock.activeTimerCount(), timers);
        // The limit counts as passed only if it ended the reply. In the row where "too long" comes
        // after the end, the last step is "send" and the flag must stay false.
        QCOMPARE(machine.passedLimit(), steps.endsWith("give up") && inputs.contains("too long"));
    }

    // What of a text a reply may still take: all of it up to the limit, never half a pair.
    void fittingStopsAtTheLimit_data()
    {
        // Lengths are counted in UTF-16 units, the size of a QString. The character in pair takes
        // two of them, and cutting between the two would leave broken text.
        const qsizetype max = maxReplyCharacters;
        const QString pair = QStringLiteral("\U0001F600");
        QTest::addColumn<qsizetype>("held");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("kept");
        QTest::newRow("room for all") << max - 3 << "abc" << qsizetype(3);
        // 3 units are free, so "abcd" is cut to "abc".
        QTest::newRow("one over") << max - 3 << "abcd" << qsizetype(3);
        QTest::newRow("full") << max << "a" << qsizetype(0);
        // More held than allowed must give an empty piece, not a negative length.
        QTest::newRow("beyond it") << max + 5 << "a" << qsizetype(0);
        QTest::newRow("a pair fits") << max - 2 << pair + "a" << qsizetype(2);
        // One unit is free but the pair needs two, so nothing is kept and the last unit stays
        // unused.
        QTest::newRow("half a pair is not kept") << max - 1 << pair << qsizetype(0);
        QTest::newRow("a whole text too long") << qsizetype(0) << QString(max + 1, 'x') << max;
    }
    void fittingStopsAtTheLimit()
    {
        QFETCH(qsizetype, held);
        QFETCH(QString, text);
        QFETCH(qsizetype, kept);
        const QStringView fitting = StreamedAnswer::fitting(maxReplyCharacters, held, text);
        QCOMPARE(fitting.size(), kept);
        // The size alone would not tell which part was kept; it has to be the beginning of the
        // text.
        QCOMPARE(fitting.toString(), text.left(kept));
    }

    // A reply ended (or replaced) from inside a step stays so: the machine has settled its
    // state before it hands the step over.
    void stepsMayEndOrReplaceTheReply_data()
    {
        // The callback waits for the step in the first column, then performs the second on the
        // machine from inside that step. The third is the state that must remain once the outer
        // call has returned.
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("state");
        QTest::newRow("ended while reconnecting") << "reconnect"
                                                  << "end"
                                                  << "idle";
        QTest::newRow("ended while resending") << "resend"
                                               << "end"
                                               << "idle";
        QTest::newRow("new reply on giving up") << "give up"
                                                << "begin"
                                                << "sending";
    }
    void stepsMayEndOrReplaceTheReply()
    {
        QFETCH(QString, during);
        QFETCH(QString, then);
        QFETCH(QString, state);
        ManualClock clock;
        // The callback is written before the machine exists, so it reaches the machine through
        // this pointer, which has to be set before the first input.
        ReplyConnectionMachine *self = nullptr;
        bool acted = false;
        ReplyConnectionMachine machine(
            [&](Step step) {
                // Acts once only. A begin() from in here hands out a step of its own and enters
                // this callback again.
                if (acted || stepName(step) != during)
                    return;
                acted = true;
                if (then == "end")
                    self->end();
                else
                    self->begin(true);
            },
            rules(60000ms), clock);
        self = &machine;
        machine.begin(false);
        // The first row has already acted during begin(false). The second needs one drop, and the
        // third needs three: two that are resent and one that gives up. The bound of 4 keeps the
        // loop finite if the step never comes.
        for (int i = 0; i < 4 && !acted; ++i)
            machine.connectionDropped();
        QVERIFY(acted);
        QCOMPARE(stateName(machine.state()), state);
        // No deadline of the replaced wait is left behind.
        clock.advance(4999ms);
        QCOMPARE(stateName(machine.state()), state);
    }
};

LANTERNFOX_TEST_MAIN(TestReplyConnectionMachine)
#include "tst_ReplyConnectionMachine.moc"
