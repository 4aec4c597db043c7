/*
 * Checks which turns of a conversation ChatRequestBuilder::build puts into a request and how it
 * shortens them to fit a size limit. The helpers make turns that begin with their own index and
 * read that index back from the request, so a test can tell which turns were sent and in which
 * order. The context settings are tried with short histories, the size limit with ones that
 * overrun it.
 */
#include "TestEnvironment.h"

#include "chat/ChatRequestBuilder.h"

#include <QTest>

namespace {

// Even indexes are the user's turns and odd ones the assistant's. The length counts only the
// padding: turn(3) is "3" and ten x, 11 characters.
ChatMessage turn(int index, qsizetype length = 10)
{
    ChatMessage m;
    m.role = index % 2 == 0 ? ChatMessage::MessageRole::user : ChatMessage::MessageRole::assistant;
    m.content = QString::number(index) + QString(length, QLatin1Char('x'));
    return m;
}

QList<ChatMessage> history(int count, qsizetype length = 10)
{
    QList<ChatMessage> turns;
    for (int i = 0; i < count; ++i)
        turns.append(turn(i, length));
    return turns;
}

// The first characters of each sent turn, which name it.
QStringList sentTurns(const WSRequestPayload &request)
{
    // One character names a turn uniquely only up to index 9: turn 11 reads as "1", like turns 1
    // and 10. Expected names for longer histories have to be cut the same way.
    QStringList names;
    for (const WSRequestMessage &m : request.messages)
        names.append(m.textContent.value_or(QString()).left(1));
    return names;
}

} // namespace

class TestChatRequestBuilder : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void keepsTheTurnsTheContextSettingsChoose_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<bool>("toggleShown");
        QTest::addColumn<bool>("contextOn");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("sent");

        // A limit of 0 means no limit, and so does the negative one below.
        QTest::newRow("everything") << 4 << false << true << 0 << QStringList{"0", "1", "2", "3"};
        QTest::newRow("switch off, shown") << 4 << true << false << 0 << QStringList{"3"};
        // The switch counts only while it is shown: hidden and off, it still lets all three turns
        // go.
        QTest::newRow("switch off, hidden")
            << 3 << false << false << 0 << QStringList{"0", "1", "2"};
        QTest::newRow("limit below count") << 4 << false << true << 2 << QStringList{"2", "3"};
        QTest::newRow("limit equal to count")
            << 3 << false << true << 3 << QStringList{"0", "1", "2"};
        QTest::newRow("negative limit") << 2 << false << true << -1 << QStringList{"0", "1"};
        // The limit alone would keep turns 1, 2 and 3; the switch leaves just the newest.
        QTest::newRow("switch wins over limit") << 4 << true << false << 3 << QStringList{"3"};
        QTest::newRow("no turns, switch off") << 0 << true << false << 0 << QStringList{};
    }

    void keepsTheTurnsTheContextSettingsChoose()
    {
        QFETCH(int, turns);
        QFETCH(bool, toggleShown);
        QFETCH(bool, contextOn);
        QFETCH(int, limit);
        QFETCH(QStringList, sent);

        ChatRequestBuilder::Options options;
        options.contextToggleShown = toggleShown;
        options.contextEnabled = contextOn;
        options.contextMessageLimit = limit;
        QCOMPARE(sentTurns(ChatRequestBuilder::build(history(turns), options)), sent);
    }

    void addsTheStyleMessageLast()
    {
        ChatRequestBuilder::Options options;
        options.responseStyles = QStringLiteral("Concise");
        options.modelID = QStringLiteral("model-a");
        options.webSearch = true;
        options.distinctID = QStringLiteral("device");
        const WSRequestPayload request = ChatRequestBuilder::build(history(2), options);
        // Two turns and the style message, which is sent in the user's role even though the turn
        // before it is the assistant's.
        QCOMPARE(request.messages.size(), 3);
        QCOMPARE(request.messages.last().role, QStringLiteral("user"));
        QCOMPARE(request.messages.last().textContent,
                 ChatRequestBuilder::stylePreferencePrefix + QStringLiteral("Concise."));
        const QByteArray json = request.toJson();
        QVERIFY(json.contains("model-a"));
        QVERIFY(json.contains("device"));
    }

    void staysUnderTheSizeCap_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("truncated");

        QTest::newRow("fits") << 3 << 50 << false;
        // The contents alone come to 1214 characters, ten turns of 101 and two of 102, so some
        // must go to stay within 1000, while the newest fits whole.
        QTest::newRow("older turns dropped") << 12 << 100 << false;
        QTest::newRow("one turn cut short") << 1 << 3000 << true;
        QTest::newRow("newest alone too long") << 5 << 3000 << true;
    }

    void staysUnderTheSizeCap()
    {
        QFETCH(int, turns);
        QFETCH(int, length);
        QFETCH(bool, truncated);

        ChatRequestBuilder::Options options;
        options.sizeLimit = 1000;
        const QList<ChatMessage> all = history(turns, length);
        const WSRequestPayload request = ChatRequestBuilder::build(all, options);
        // The limit is held against the serialised request, so keys, quotes and roles use it up
        // along with the text.
        QVERIFY2(request.toJson().size() <= options.sizeLimit,
                 QByteArray::number(request.toJson().size()));
        QVERIFY(!request.messages.isEmpty());
        // The newest turn always goes; only older ones are dropped.
        const QString newest = request.messages.last().textContent.value_or(QString());
        QCOMPARE(newest.endsWith(ChatRequestBuilder::truncationNote), truncated);
        // Compares the whole index, "11" for twelve turns, and shows that a cut takes the end of
        // the text, not its start.
        QVERIFY(newest.startsWith(QString::number(turns - 1)));
        if (!truncated)
            QCOMPARE(newest, all.last().content);
        // Dropped turns are the oldest: what goes is a tail of the history.
        const QStringList sent = sentTurns(request);
        // If 5 of 12 turns were sent, the first would have to be turn 7 and the last turn 11,
        // compared as "1".
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(sent[i], QString::number(turns - sent.size() + i).left(1));
    }

    void cutsByUserPerceivedCharacters()
    {
        // A family emoji is one character of several code points: a cut never splits it.
        ChatMessage m;
        // Each family is three surrogate pairs and two joiners, 3 * 2 + 2 = 8 UTF-16 units, so the
        // text is 2400 units long and must be cut.
        m.content = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(300);
        ChatRequestBuilder::Options options;
        options.sizeLimit = 1000;
        const WSRequestPayload request = ChatRequestBuilder::build({m}, options);
        QString text = request.messages.first().textContent.value_or(QString());
        QVERIFY(text.endsWith(ChatRequestBuilder::truncationNote));
        // The note is taken off first, as its own length would upset the count of units.
        text.chop(ChatRequestBuilder::truncationNote.size());
        QCOMPARE(text.size() % 8, 0);
        // An empty text would pass the remainder check too. The minimum is in characters as the
        // user sees them, hence 8 units for each.
        QVERIFY(text.size() >= 8 * ChatRequestBuilder::shortestTruncatedText);
    }
};

LANTERNFOX_TEST_MAIN(TestChatRequestBuilder)
#include "tst_ChatRequestBuilder.moc"
