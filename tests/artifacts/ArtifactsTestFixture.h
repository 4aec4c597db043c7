#pragma once

#include "AppStateFixture.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"

#include "artifacts/ArtifactsViewModel.h"
#include "backend/RemoteConfigurationService.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

namespace ArtifactsTest {

// One event of the chat socket's answer ("chunk", "complete") as the backend frames it.
inline QString eventFrame(const QString &type, const QString &content)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"content", content}})
                                 .toJson(QJsonDocument::Compact));
}

// The stand-in (chat socket and configuration tree), a configuration service on its tree and
// the application state with its one artifact engine aimed at the stand-in. Its history
// list runs under the model tester from before it holds anything.
struct Fixture {
    StandinServer server;
    StandinChatBackend *chat = nullptr;
    std::unique_ptr<RemoteConfigurationService> config;
    std::unique_ptr<TestSupport::AppStateFixture> app;
    ArtifactsViewModel *vm = nullptr;
    std::unique_ptr<QAbstractItemModelTester> historyTester;

    Fixture()
    {
        if (!server.listen())
            qFatal("stand-in cannot listen");
        chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(2);
        auto *db = server.module<StandinConfigDatabase>();
        db->put("Web/ApplicationConfiguration",
                QJsonObject{{"identifier", "6740213958"}, {"isAnalyticsEnabled", false}});
        config = std::make_unique<RemoteConfigurationService>(
            TestSupport::StandinEnvironment::configDatabase(server));
        config->databaseClient()->setBackoff([](int) { return 0; });
        if (!QTest::qWaitFor([&] { return config->isDataLoaded(); }))
            qFatal("configuration did not load");
        app = std::make_unique<TestSupport::AppStateFixture>();
        app->main->preferences()->setHasAcknowledgedDataRetention(true);
        vm = &ArtifactsViewModel::shared();
        // The first read of the history loads it from the store, which the tests keep empty
        // until a run.
        historyTester = std::make_unique<QAbstractItemModelTester>(
            vm->historyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm->setSocketURL(server.webSocketBase().toString() + "/prod/");
        vm->setRemoteConfiguration(config.get());
    }

    bool waitIdle(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !vm->isGenerating(); }, ms);
    }
    bool run(const QString &toolId, const QString &input, const QString &instructions = {})
    {
        vm->selectTool(toolId);
        vm->setInputText(input);
        vm->setInstructionText(instructions);
        vm->generate();
        return waitIdle();
    }
    // A run of the tool that the backend answers with `answer`, streamed in chunks of
    // `chunk` characters and then complete.
    bool runAnswered(const QString &toolId, const QString &input, const QString &answer,
                     qsizetype chunk = 1000)
    {
        chat->queueRequestFault(StandinChatBackend::Fault::NoReply);
        const qsizetype before = chat->requests().size();
        vm->selectTool(toolId);
        vm->setInputText(input);
        vm->generate();
        if (!QTest::qWaitFor([&] { return chat->requests().size() > before; }))
            return false;
        const int connection = chat->requests().last().connectionId;
        for (qsizetype at = 0; at < answer.size(); at += chunk)
            if (!chat->sendText(connection, eventFrame("chunk", answer.mid(at, chunk))))
                return false;
        return chat->sendText(connection, eventFrame("complete", answer)) && waitIdle();
    }
    // What taking in an answer cost: how often the output changed, and how often its text
    // moved to a new buffer (a copy of all that came before).
    struct TakenIn {
        bool answered = false;
        int changes = 0;
        int moves = 0;
    };
    // runAnswered with `chunks` chunks of `chunk` characters of lines made from `line` (%1 the
    // line's number), counting the output's changes and moves.
    TakenIn takeIn(const QString &toolId, const QString &input, const QString &line,
                   qsizetype chunk, int chunks)
    {
        QString answer;
        for (int n = 0; answer.size() < chunk * chunks; ++n)
            answer += line.arg(n);
        answer.truncate(chunk * chunks);
        TakenIn taken;
        const QChar *last = nullptr;
        const auto counting = QObject::connect(vm, &ArtifactsViewModel::outputTextChanged, vm, [&] {
            ++taken.changes;
            if (const QChar *now = vm->outputText().constData(); now != last) {
                ++taken.moves;
                last = now;
            }
        });
        taken.answered =
            runAnswered(toolId, input, answer, chunk) && vm->outputText() == answer.trimmed();
        QObject::disconnect(counting);
        return taken;
    }
    QString answerTo(int request) const
    {
        return StandinChatBackend::answerFor(chat->requests().at(request).payload).trimmed();
    }
};

} // namespace ArtifactsTest
