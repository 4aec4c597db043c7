#pragma once

#include "artifacts/ArtifactCategory.h"
#include "artifacts/ArtifactHistoryListModel.h"
#include "artifacts/ArtifactOutputRewriter.h"
#include "artifacts/ArtifactRun.h"
#include "artifacts/ArtifactTool.h"
#include "artifacts/ArtifactToolListModel.h"
#include "core/PersistedArtifactHistoryItem.h"
#include "platform/ClockTimers.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ArtifactHistoryDataService;
class FileWriter;
class MainViewModel;
class QJSEngine;
class QQmlEngine;
class RemoteConfigurationService;
class WebSocketService;

// The engine of the code artifact tools: the workspace the artifacts screen shows and one run
// at a time. One instance beside the application state (made and owned by the program at
// start-up), so runs and history survive leaving the screen. Main thread only.
//
// A streamed run (ArtifactRun) works on a snapshot of tool, input, instructions and options
// taken by generate(); the engine shows its output and turns its end into the output, the
// history, the reviews and the alert.
class ArtifactsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString selectedCategory READ selectedCategoryRaw NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariantMap selectedTool READ selectedToolForQml NOTIFY selectedToolChanged)
    Q_PROPERTY(QString selectedToolId READ selectedToolId NOTIFY selectedToolChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QString instructionText READ instructionText WRITE setInstructionText NOTIFY
                   instructionTextChanged)
    Q_PROPERTY(QString outputText READ outputText WRITE setOutputText NOTIFY outputTextChanged)
    Q_PROPERTY(QString markdownDisplayText READ markdownDisplayText NOTIFY outputTextChanged)
    // Told apart from `outputText` so that what only asks whether there is output is not
    // handed the whole answer at every chunk.
    Q_PROPERTY(bool hasOutput READ hasOutput NOTIFY hasOutputChanged)
    // The output is what a run left when its answer passed maxOutputCharacters.
    Q_PROPERTY(bool outputCutOff READ outputCutOff NOTIFY outputCutOffChanged)
    Q_PROPERTY(QVariantMap selectedOptions READ selectedOptionsForQml NOTIFY selectedOptionsChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertTitleChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(ArtifactHistoryListModel *historyItems READ historyModel CONSTANT)
    Q_PROPERTY(ArtifactToolListModel *filteredTools READ filteredToolsModel CONSTANT)
    Q_PROPERTY(bool showingHistory READ showingHistory WRITE setShowingHistory NOTIFY
                   showingHistoryChanged)
    Q_PROPERTY(int maxCharacters READ maxCharacters CONSTANT)

public:
    static constexpr int maxCharacters() { return 5000; }

    // The program's instance, or one made beside the current application state.
    static ArtifactsViewModel &shared();
    static ArtifactsViewModel *create(QQmlEngine *, QJSEngine *);
    // The program's own instance, which it owns.
    static void setShared(ArtifactsViewModel *instance);
    MainViewModel *mainViewModel() const;
    static constexpr int counterThreshold = 500; // the counter shows from max - this on
    static constexpr int defaultTimeoutMs = ArtifactRun::defaultTimeoutMs;
    // The most output a run may have (UTF-16 code units): what the output panel can show and
    // the history keep. An answer that grows past it is cut there, as a chat reply is: what
    // fits stays in the panel, marked as cut, the run ends with an alert, its connection is
    // closed (nothing more of the answer is read or formatted) and nothing is recorded.
    static constexpr qsizetype maxOutputCharacters = ArtifactRun::maxOutputCharacters;

    // What a streamed run sends, fixed when it starts.
    using RunSnapshot = ArtifactRun::Snapshot;

    explicit ArtifactsViewModel(MainViewModel *main, QObject *parent = nullptr);
    ~ArtifactsViewModel() override;

    // --- published state -------------------------------------------------------------------
    ArtifactCategory::Value selectedCategory() const { return m_selectedCategory; }
    QString selectedCategoryRaw() const { return ArtifactCategory::rawValue(m_selectedCategory); }
    QVariantList categories() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const ArtifactTool &selectedTool() const { return m_selectedTool; }
    QVariantMap selectedToolForQml() const { return m_selectedTool.toVariantMap(); }
    QString selectedToolId() const { return m_selectedTool.id; }
    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    QString instructionText() const { return m_instructionText; }
    void setInstructionText(const QString &text);
    QString outputText() const { return m_outputText; }
    void setOutputText(const QString &text);
    QString markdownDisplayText() const;
    bool hasOutput() const { return !m_outputText.isEmpty(); }
    // Changes whenever the output is replaced rather than grown at its end: who took the
    // output at one revision may take just what was added since, while it stays the same.
    quint64 outputRevision() const { return m_outputRevision; }
    bool outputCutOff() const { return m_outputCutOff; }
    const QMap<QString, QString> &selectedOptions() const { return m_selectedOptions; }
    QVariantMap selectedOptionsForQml() const;
    void setSelectedOptions(const QMap<QString, QString> &options);
    bool isGenerating() const { return m_isGenerating; }
    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool show);
    QString alertTitle() const { return m_alertTitle; }
    QString alertMessage() const { return m_alertMessage; }
    // The history is read from the store when first asked for, not at start-up: opening the
    // store checks the whole file, which the first frame should not wait for.
    const QList<PersistedArtifactHistoryItem> &historyItems() const { return history()->items(); }
    ArtifactHistoryListModel *historyModel() const { return history(); }
    ArtifactToolListModel *filteredToolsModel() const { return m_filtered; }
    bool showingHistory() const { return m_showingHistory; }
    void setShowingHistory(bool showing);

    QList<ArtifactTool> toolsForSelectedCategory() const;
    QList<ArtifactTool> filteredTools() const;

    // --- runs ----------------------------------------------------------------------------------
    Q_INVOKABLE void generate();
    // Generate behind the data-processing consent: without it the consent dialog rises and
    // nothing runs or is held.
    Q_INVOKABLE void attemptGenerate();
    // Ends a streamed run (also Stop); nothing while idle.
    Q_INVOKABLE void finishGeneration();
    void showError(const QString &title, const QString &message);

    // --- workspace -----------------------------------------------------------------------------
    void selectTool(const ArtifactTool &tool);
    Q_INVOKABLE void selectTool(const QString &toolId);
    void selectCategory(ArtifactCategory::Value category);
    Q_INVOKABLE void selectCategory(const QString &raw);
    Q_INVOKABLE void setOption(const QString &groupId, const QString &value);
    void restore(const PersistedArtifactHistoryItem &item);
    Q_INVOKABLE void restore(const QString &itemId);
    void deleteHistoryItem(const QUuid &id);
    Q_INVOKABLE void deleteHistoryItem(const QString &itemId);
    // Clear All of the history panel: the store's delete-all, then an empty list.
    Q_INVOKABLE void clearAllHistory();
    Q_INVOKABLE void pasteInput();
    Q_INVOKABLE void copyOutput();
    Q_INVOKABLE void exportOutput();
    // The copy button of a code block: true only when the clipboard took the whole text.
    Q_INVOKABLE bool copyText(const QString &text) const;
    // The header label of a code block: the language capitalised word by word, "Code" when
    // there is none.
    Q_INVOKABLE static QString codeBlockLabel(const QString &language);
    // "CSV to JSON" -> "CSV_to_JSON_output.txt".
    static QString exportFileName(const QString &toolTitle);

    // --- the character cap of the editors ----------------------------------------------------
    Q_INVOKABLE int characterCount(const QString &text) const;
    // The first `max` user-perceived characters when the text has more, else the text.
    Q_INVOKABLE QString limitedText(const QString &text, int max) const;

    // --- seams ---------------------------------------------------------------------------------
    QString socketURL() const { return m_socketURL; }
    void setSocketURL(const QString &url) { m_socketURL = url; }
    void setTimeoutInterval(int ms) { m_run->setTimeoutInterval(ms); }
    int timeoutInterval() const { return m_run->timeoutInterval(); }
    // The clock the wait for the next event runs on and the history's times are read from:
    // the system's unless set before a run (it must outlive this).
    void setClock(ClockTimers *clock);
    // None: RemoteConfigurationService::shared().
    void setRemoteConfiguration(RemoteConfigurationService *configuration)
    {
        m_run->setRemoteConfiguration(configuration);
    }
    // None: FileWriter::standard().
    void setFileWriter(std::shared_ptr<FileWriter> writer) { m_fileWriter = std::move(writer); }
    WebSocketService *webSocketService() const { return m_run->socket(); }
    int retryCount() const { return m_run->retryCount(); }
    // Reloads the history from the store (tests, after swapping the store).
    void reloadHistory();

signals:
    void selectedCategoryChanged();
    void searchTextChanged();
    void selectedToolChanged();
    void inputTextChanged();
    void instructionTextChanged();
    void outputTextChanged();
    void hasOutputChanged();
    void outputCutOffChanged();
    void selectedOptionsChanged();
    void isGeneratingChanged();
    void showAlertChanged();
    void alertTitleChanged();
    void alertMessageChanged();
    void showingHistoryChanged();

private:
    struct ToolState {
        QString inputText;
        QString instructionText;
        QString outputText;
        bool outputCutOff = false;
        QMap<QString, QString> selectedOptions;
    };

    void setSelectedCategory(ArtifactCategory::Value category);
    void setSelectedTool(const ArtifactTool &tool);
    void setIsGenerating(bool generating);
    void resetOptions(const ArtifactTool &tool);
    void cacheCurrentWork();
    void refreshFilteredTools();
    void recordHistory(const QString &output, const RunSnapshot &run);
    void finishLocalRun(const QString &text);
    void countSuccessfulRun(bool producedOutput);
    void handleRunEnd(const StreamedAnswer::Ending &ending);
    void setOutputCutOff(bool cutOff);
    void showRunOutput(QStringView output, qsizetype from);
    RunSnapshot currentSnapshot() const;
    MainViewModel *owner() const { return mainViewModel(); }

    ArtifactCategory::Value m_selectedCategory = ArtifactCategory::All;
    QString m_searchText;
    ArtifactTool m_selectedTool;
    QString m_inputText;
    QString m_instructionText;
    QString m_outputText;
    // How much of the running attempt's answer m_outputText holds; -1: it holds another text.
    qsizetype m_runOutputLength = -1;
    quint64 m_outputRevision = 0;
    bool m_outputCutOff = false;
    QMap<QString, QString> m_selectedOptions;
    bool m_isGenerating = false;
    bool m_showAlert = false;
    QString m_alertTitle;
    QString m_alertMessage;
    bool m_showingHistory = false;
    ArtifactHistoryListModel *history() const;
    ArtifactHistoryListModel *m_history = nullptr;
    mutable bool m_historyLoaded = false;
    ArtifactToolListModel *m_filtered = nullptr;

    QString m_socketURL;
    ClockTimers *m_clock = &ClockTimers::system();
    ArtifactRun *m_run = nullptr;
    QHash<QString, ToolState> m_toolStateCache;
    // markdownDisplayText of m_outputText, kept up to date a chunk at a time.
    ArtifactOutputRewriter m_rewriter;
    mutable std::optional<QString> m_displayText;

    std::shared_ptr<FileWriter> m_fileWriter;
    QPointer<MainViewModel> m_main;
};
