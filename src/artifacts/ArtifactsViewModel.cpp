/*
 * Drives the artifacts screen: edits of the workspace become signals for QML, and a request to
 * generate becomes either an immediate Base64 conversion or a streamed run. A streamed run hands
 * its text to showRunOutput() as it grows and its end to handleRunEnd(), which decides on output,
 * history, review counting and alert. The output is written only by setOutputText() and
 * showRunOutput(), which keep the rewriter and the cached display text in step with it. While a
 * streamed run is on, changing the tool and restoring a history item are refused. Work left in a
 * tool is cached in memory under its id.
 */
#include "ArtifactsViewModel.h"

#include "artifacts/ArtifactBase64.h"
#include "backend/WebSocketService.h"
#include "core/Graphemes.h"
#include "core/Publish.h"
#include "core/SharedSlot.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/ShareService.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "shell/MainStateSlot.h"
#include "shell/MainViewModel.h"
#include "store/ArtifactHistoryDataService.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcArtifacts, "lanternfox.artifacts")

namespace {

const QString kMissingInputTitle = QStringLiteral("Missing Input");
const QString kMissingInputMessage = QStringLiteral("Add input or instructions before generating.");
const QString kGenerationFailedTitle = QStringLiteral("Generation Failed");
const QString kEncodeFailedMessage = QStringLiteral("Unable to encode the supplied text.");
const QString kDecodeFailedMessage =
    QStringLiteral("The input is not a valid Base64-encoded UTF-8 string.");
const QString kNoOutputTitle = QStringLiteral("No Output");
const QString kNoOutputMessage =
    QStringLiteral("The server returned an empty response. Please try again.");
const QString kServiceErrorMessage = QStringLiteral("The generation service returned an error.");
const QString kConnectionLostTitle = QStringLiteral("Connection Lost");
const QString kConnectionLostMessage =
    QStringLiteral("The connection was closed before a response was received. Please try again.");
const QString kConnectionLostMidAnswerMessage = QStringLiteral(
    "The connection was closed before the answer was complete, so the output is incomplete. "
    "Please try again.");
const QString kTooLongTitle = QStringLiteral("Output Too Long");
const QString kTooLongMessage = QStringLiteral(
    "The output was longer than the output panel can show. Its beginning is shown, cut off "
    "where the panel ends.");
const QString kExportFailedTitle = QStringLiteral("Export Failed");
const QString kExportCompleteTitle = QStringLiteral("Export Complete");
const QString kSavedAsMessage = QStringLiteral("Saved as %1");
const QString kTimedOutTitle = QStringLiteral("Request Timed Out");
const QString kTimedOutMessage = QStringLiteral(
    "The server did not respond in time. Please check your connection and try again.");

// Malformed text gives a null id rather than an error, so callers have to cope with one.
QUuid parseId(const QString &text)
{
    return QUuid::fromString(text);
}

} // namespace

namespace {

using Slot = MainStateSlot<ArtifactsViewModel>;

} // namespace

ArtifactsViewModel &ArtifactsViewModel::shared()
{
    return sharedSlot<Slot>().get();
}

ArtifactsViewModel *ArtifactsViewModel::create(QQmlEngine *, QJSEngine *)
{
    ArtifactsViewModel *instance = &shared();
    // The instance belongs to the program. Without this the QML engine could take ownership of the
    // singleton and delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void ArtifactsViewModel::setShared(ArtifactsViewModel *instance)
{
    sharedSlot<Slot>().set(instance);
}

MainViewModel *ArtifactsViewModel::mainViewModel() const
{
    return m_main;
}

ArtifactsViewModel::ArtifactsViewModel(MainViewModel *main, QObject *parent)
    : QObject(parent), m_selectedTool(ArtifactTool::defaultTool()),
      m_history(new ArtifactHistoryListModel(this)), m_filtered(new ArtifactToolListModel(this)),
      m_socketURL(WebSocketService::chatEndpointAddress()), m_run(new ArtifactRun(this)),
      m_main(main)
{
    // Both callbacks are in place before a run can start. Capturing this is sound because the run
    // is a child of this object and goes with it.
    m_run->onOutput = [this](QStringView output, qsizetype from) { showRunOutput(output, from); };
    m_run->onEnd = [this](const StreamedAnswer::Ending &ending) { handleRunEnd(ending); };
    resetOptions(m_selectedTool);
    m_filtered->setTools(filteredTools());
}

// Loads on the first call only. The method is const so that plain getters can trigger the load,
// which is why the flag is mutable; the model object itself exists from construction, so a pointer
// to it stays the same before and after loading.
ArtifactHistoryListModel *ArtifactsViewModel::history() const
{
    if (!m_historyLoaded) {
        m_historyLoaded = true;
        m_history->setItems(ArtifactHistoryDataService().loadAll());
    }
    return m_history;
}

ArtifactsViewModel::~ArtifactsViewModel() = default;

// --- published state ---------------------------------------------------------------------------

QVariantList ArtifactsViewModel::categories() const
{
    QVariantList list;
    for (ArtifactCategory::Value category : ArtifactCategory::allCases)
        list.append(QVariantMap{{QStringLiteral("raw"), ArtifactCategory::rawValue(category)},
                                {QStringLiteral("label"), ArtifactCategory::label(category)}});
    return list;
}

// The visible list depends on both the category and the search text, so the setter of each one
// refreshes it.
void ArtifactsViewModel::setSelectedCategory(ArtifactCategory::Value category)
{
    ::publish(m_selectedCategory, category, this, &ArtifactsViewModel::selectedCategoryChanged);
    refreshFilteredTools();
}

void ArtifactsViewModel::setSearchText(const QString &text)
{
    ::publish(m_searchText, text, this, &ArtifactsViewModel::searchTextChanged);
    refreshFilteredTools();
}

void ArtifactsViewModel::setSelectedTool(const ArtifactTool &tool)
{
    ::publish(m_selectedTool, tool, this, &ArtifactsViewModel::selectedToolChanged);
}

void ArtifactsViewModel::setInputText(const QString &text)
{
    ::publish(m_inputText, text, this, &ArtifactsViewModel::inputTextChanged);
}

void ArtifactsViewModel::setInstructionText(const QString &text)
{
    ::publish(m_instructionText, text, this, &ArtifactsViewModel::instructionTextChanged);
}

void ArtifactsViewModel::setOutputText(const QString &text)
{
    // Done even when the text is unchanged: whoever calls this has taken the panel over, and the
    // next chunk of a run must then replace the text, not be appended to it.
    m_runOutputLength = -1;
    if (m_outputText == text)
        return;
    // The mark belongs to the text a run cut; any other text has none.
    setOutputCutOff(false);
    // The rewriter and the cache are brought up to date before the signal goes out, because
    // markdownDisplayText notifies through outputTextChanged too and a handler may read it at
    // once.
    m_rewriter.setText(text);
    m_displayText.reset();
    ++m_outputRevision;
    // Read before the text changes, so that hasOutputChanged is sent only when the output goes
    // from empty to filled or back.
    const bool had = hasOutput();
    ::publish(m_outputText, text, this, &ArtifactsViewModel::outputTextChanged);
    if (hasOutput() != had)
        emit hasOutputChanged();
}

// output is the whole answer so far and from is the length it is said to have grown from. After
// generate() the length is 0, so "abc" with from 0 is appended. "abcde" with from 3 then appends
// only "de". If a retry sends "xy" with from 0, that no longer matches 5 and the text is replaced.
void ArtifactsViewModel::showRunOutput(QStringView output, qsizetype from)
{
    // Only what is new is taken while the text shown is this attempt's answer so far: taking
    // in an answer then costs its length, not its length times its chunks. A fresh attempt's
    // first chunk (from zero) replaces the text of the one before.
    if (from != m_runOutputLength || m_runOutputLength != m_outputText.size()) {
        setOutputText(output.toString());
    } else if (output.size() > m_runOutputLength) {
        // Appending leaves m_outputRevision alone: a reader that took the output at this revision
        // needs only the added end.
        const QStringView added = output.sliced(m_runOutputLength);
        setOutputCutOff(false);
        const bool had = hasOutput();
        m_outputText.append(added);
        m_rewriter.append(added);
        m_displayText.reset();
        emit outputTextChanged();
        if (!had)
            emit hasOutputChanged();
    }
    // Must come last, since setOutputText() in the first branch sets the length to -1. Left at
    // that, each later chunk would replace the whole text again.
    m_runOutputLength = output.size();
}

void ArtifactsViewModel::setOutputCutOff(bool cutOff)
{
    ::publish(m_outputCutOff, cutOff, this, &ArtifactsViewModel::outputCutOffChanged);
}

// Built on demand and kept until the output changes, so repeated reads by bindings cost one
// rewrite. An empty optional means stale, which differs from a display text that is empty.
QString ArtifactsViewModel::markdownDisplayText() const
{
    if (!m_displayText)
        m_displayText = m_rewriter.displayText();
    return *m_displayText;
}

QVariantMap ArtifactsViewModel::selectedOptionsForQml() const
{
    QVariantMap map;
    for (auto it = m_selectedOptions.cbegin(); it != m_selectedOptions.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void ArtifactsViewModel::setSelectedOptions(const QMap<QString, QString> &options)
{
    ::publish(m_selectedOptions, options, this, &ArtifactsViewModel::selectedOptionsChanged);
}

void ArtifactsViewModel::setIsGenerating(bool generating)
{
    ::publish(m_isGenerating, generating, this, &ArtifactsViewModel::isGeneratingChanged);
}

void ArtifactsViewModel::setShowAlert(bool show)
{
    ::publish(m_showAlert, show, this, &ArtifactsViewModel::showAlertChanged);
}

void ArtifactsViewModel::setShowingHistory(bool showing)
{
    ::publish(m_showingHistory, showing, this, &ArtifactsViewModel::showingHistoryChanged);
}

QList<ArtifactTool> ArtifactsViewModel::toolsForSelectedCategory() const
{
    if (m_selectedCategory == ArtifactCategory::All)
        return ArtifactTool::allTools();
    QList<ArtifactTool> tools;
    for (const ArtifactTool &tool : ArtifactTool::allTools())
        if (tool.category == m_selectedCategory)
            tools.append(tool);
    return tools;
}

QList<ArtifactTool> ArtifactsViewModel::filteredTools() const
{
    // Outer blanks and case do not count: "  JSON " searches for "json". A search of blanks only
    // leaves the whole category listed. The match is against the catalogue's own wording, not a
    // translation of it.
    const QString needle = m_searchText.trimmed().toLower();
    const QList<ArtifactTool> tools = toolsForSelectedCategory();
    if (needle.isEmpty())
        return tools;
    QList<ArtifactTool> matching;
    for (const ArtifactTool &tool : tools)
        if (tool.title.toLower().contains(needle) || tool.subtitle.toLower().contains(needle))
            matching.append(tool);
    return matching;
}

void ArtifactsViewModel::refreshFilteredTools()
{
    m_filtered->setTools(filteredTools());
}

// Builds a new map instead of adding to the old one, so choices from another tool's groups do not
// linger and reach the next run.
void ArtifactsViewModel::resetOptions(const ArtifactTool &tool)
{
    QMap<QString, QString> options;
    for (const ArtifactOptionGroup &group : tool.optionGroups)
        options.insert(group.id, group.defaultOption);
    setSelectedOptions(options);
}

// --- alerts -----------------------------------------------------------------------------------

void ArtifactsViewModel::showError(const QString &title, const QString &message)
{
    ::publish(m_alertTitle, LanguageHandler::localized(title), this,
              &ArtifactsViewModel::alertTitleChanged);
    ::publish(m_alertMessage, LanguageHandler::localized(message), this,
              &ArtifactsViewModel::alertMessageChanged);
    // Raised after title and message are set, so a dialog that opens on this signal already reads
    // the new texts.
    setShowAlert(true);
}

// --- runs ---------------------------------------------------------------------------------------

void ArtifactsViewModel::attemptGenerate()
{
    MainViewModel *main = owner();
    if (main && !main->preferences()->hasAcknowledgedDataRetention()) {
        // Lowered before the alert rises, so that consent given from here does not count as leave
        // to send a pending message.
        main->setShouldSendPendingMessageAfterDataRetention(false);
        main->setShowDataRetentionAlert(true);
        return;
    }
    generate();
}

// Takes the texts as typed. generate() trims only for its emptiness check and for the Base64
// tools.
ArtifactsViewModel::RunSnapshot ArtifactsViewModel::currentSnapshot() const
{
    return {m_selectedTool, m_inputText, m_instructionText, m_selectedOptions};
}

// Input or instructions alone are enough to start. The emptiness check comes before the running
// check, so an empty form raises its alert even during a run.
void ArtifactsViewModel::generate()
{
    const QString input = m_inputText.trimmed();
    if (input.isEmpty() && m_instructionText.trimmed().isEmpty()) {
        showError(kMissingInputTitle, kMissingInputMessage);
        return;
    }
    if (m_isGenerating)
        return;

    // The two Base64 tools finish within this call: they open no connection and do not raise
    // m_isGenerating. They get the trimmed input, so " hi " is encoded as "hi".
    if (m_selectedTool.id == ArtifactTool::base64EncoderID) {
        const std::optional<QString> encoded = ArtifactBase64::encode(input);
        if (!encoded) {
            showError(kGenerationFailedTitle, kEncodeFailedMessage);
            return;
        }
        finishLocalRun(*encoded);
        return;
    }
    if (m_selectedTool.id == ArtifactTool::base64DecoderID) {
        const std::optional<QString> decoded = ArtifactBase64::decode(input);
        if (!decoded) {
            showError(kGenerationFailedTitle, kDecodeFailedMessage);
            return;
        }
        finishLocalRun(*decoded);
        return;
    }

    const RunSnapshot run = currentSnapshot();
    // Raised before start(), so that a run which ended inside that call would still find the flag
    // up and lower it.
    setIsGenerating(true);
    setOutputText(QString());
    // Has to follow setOutputText(), which sets -1. Zero together with the empty output lets the
    // first chunk be appended.
    m_runOutputLength = 0;
    qCInfo(lcArtifacts) << "run of" << run.tool.id;
    m_run->start(run, m_socketURL);
}

// The snapshot can be taken this late because the conversion ran within the same call. An empty
// result is neither recorded nor counted towards the milestone, but still goes on to the review
// checks.
void ArtifactsViewModel::finishLocalRun(const QString &text)
{
    setOutputText(text);
    recordHistory(text, currentSnapshot());
    countSuccessfulRun(!text.isEmpty());
}

// Reviews follow every finished run; the milestone counter counts only runs with output and
// is raised before the milestone check reads it.
void ArtifactsViewModel::countSuccessfulRun(bool producedOutput)
{
    if (producedOutput) {
        if (MainViewModel *main = owner())
            main->preferences()->setArtifactsQueriesCount(
                main->preferences()->artifactsQueriesCount() + 1);
    }
    ReviewRequester::requestOnEvenQuery();
    MilestoneReviewManager::recordAction();
}

// What has arrived stays in the panel. Nothing is recorded or counted here, since a stopped answer
// is not a finished run.
void ArtifactsViewModel::finishGeneration()
{
    if (!m_isGenerating)
        return;
    setIsGenerating(false);
    m_run->stop();
}

// The run is over and its connection closed when this is called.
void ArtifactsViewModel::handleRunEnd(const StreamedAnswer::Ending &ending)
{
    using End = StreamedAnswer::End;
    // Copied before the flag falls, because a handler of isGeneratingChanged could start another
    // run. History is written from this copy, not from the workspace, as the user may have edited
    // the input while the answer streamed.
    const RunSnapshot run = m_run->snapshot();
    setIsGenerating(false);
    switch (ending.end) {
    case End::Completed:
        if (!ending.text.isEmpty()) {
            // When the chunks already added up to this text, nothing is redrawn; otherwise the
            // final text replaces them.
            setOutputText(ending.text);
            recordHistory(ending.text, run);
            countSuccessfulRun(true);
        } else {
            countSuccessfulRun(false);
            showError(kNoOutputTitle, kNoOutputMessage);
        }
        break;
    case End::Failed:
        showError(kGenerationFailedTitle, ending.detail.value_or(kServiceErrorMessage));
        break;
    case End::Dropped:
        qCInfo(lcArtifacts) << "connection lost during a run; events seen:"
                            << ending.receivedAnyEvent;
        // Part of an answer may stand in the panel (this attempt's or, after a retry, the
        // first one's): say that it is cut short rather than that nothing came.
        showError(kConnectionLostTitle, m_outputText.isEmpty() ? kConnectionLostMessage
                                                               : kConnectionLostMidAnswerMessage);
        break;
    case End::TimedOut:
        showError(kTimedOutTitle, kTimedOutMessage);
        break;
    case End::TooLong:
        // Whatever of the answer came after the cut was neither read nor shown.
        qCInfo(lcArtifacts) << "output cut at" << maxOutputCharacters << "characters";
        // The text goes first and the mark second, since setOutputText() clears the mark whenever
        // the text changes.
        setOutputText(ending.text);
        setOutputCutOff(true);
        showError(kTooLongTitle, kTooLongMessage);
        break;
    }
}

// Null goes back to the system clock, so m_clock can be used without a check. The run gets the
// same clock, which keeps its waiting and the history times on one source.
void ArtifactsViewModel::setClock(ClockTimers *clock)
{
    m_clock = clock ? clock : &ClockTimers::system();
    m_run->setClock(m_clock);
}

void ArtifactsViewModel::recordHistory(const QString &output, const RunSnapshot &run)
{
    if (output.isEmpty())
        return;
    PersistedArtifactHistoryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = m_clock->now();
    item.toolID = run.tool.id;
    item.toolTitle = run.tool.title;
    item.inputText = run.inputText;
    item.instructionText = run.instructionText;
    item.outputText = output;
    item.selectedOptions = run.selectedOptions;
    // If the first load came after save(), it could already bring in the new item, and prepend()
    // would then list it twice.
    ArtifactHistoryListModel *list = history(); // read before the new item is stored
    ArtifactHistoryDataService().save(item);
    list->prepend(item);
}

// --- workspace ----------------------------------------------------------------------------------

void ArtifactsViewModel::cacheCurrentWork()
{
    // Replaces any earlier entry for this tool. The key is the selected tool's id, so this has to
    // run before the selection changes.
    m_toolStateCache.insert(m_selectedTool.id, {m_inputText, m_instructionText, m_outputText,
                                                m_outputCutOff, m_selectedOptions});
}

void ArtifactsViewModel::selectTool(const ArtifactTool &tool)
{
    // Choosing the current tool again keeps its work as it is. During a run the tool stays, as the
    // arriving chunks would otherwise land in another tool's panel.
    if (tool.id == m_selectedTool.id || m_isGenerating)
        return;
    // One step later the old tool's texts would be filed under the new tool's id.
    cacheCurrentWork();
    setSelectedTool(tool);
    const auto cached = m_toolStateCache.constFind(tool.id);
    if (cached != m_toolStateCache.constEnd()) {
        setInputText(cached->inputText);
        setInstructionText(cached->instructionText);
        setOutputText(cached->outputText);
        // A cut answer keeps its notice when its tool is chosen again.
        setOutputCutOff(cached->outputCutOff);
        setSelectedOptions(cached->selectedOptions);
    } else {
        // First visit in this session: the tool opens with its sample input and default options,
        // and the previous tool's output is cleared.
        setInputText(tool.sampleInput);
        setInstructionText(QString());
        setOutputText(QString());
        resetOptions(tool);
    }
}

void ArtifactsViewModel::selectTool(const QString &toolId)
{
    if (const auto tool = ArtifactTool::find(toolId))
        selectTool(*tool);
}

// Unless the current tool already fits, the first catalogue tool of the category is chosen,
// whatever the search text hides. During a run the category still changes, but selectTool()
// declines and the running tool stays selected.
void ArtifactsViewModel::selectCategory(ArtifactCategory::Value category)
{
    setSelectedCategory(category);
    if (category == ArtifactCategory::All || m_selectedTool.category == category)
        return;
    for (const ArtifactTool &tool : ArtifactTool::allTools()) {
        if (tool.category == category) {
            selectTool(tool);
            return;
        }
    }
}

void ArtifactsViewModel::selectCategory(const QString &raw)
{
    if (const auto category = ArtifactCategory::fromRawValue(raw))
        selectCategory(*category);
}

void ArtifactsViewModel::setOption(const QString &groupId, const QString &value)
{
    // Works on a copy so that the setter can compare old and new and signal the change.
    QMap<QString, QString> options = m_selectedOptions;
    options.insert(groupId, value);
    setSelectedOptions(options);
}

void ArtifactsViewModel::restore(const PersistedArtifactHistoryItem &item)
{
    if (m_isGenerating)
        return;
    // Work in progress is cached first, so it comes back when its tool is chosen again. If the
    // item's tool is not in the catalogue, the selection stays and the texts go into the current
    // tool.
    if (const auto tool = ArtifactTool::find(item.toolID)) {
        cacheCurrentWork();
        setSelectedTool(*tool);
    }
    setInputText(item.inputText);
    setInstructionText(item.instructionText);
    setOutputText(item.outputText);
    setSelectedOptions(item.selectedOptions);
}

void ArtifactsViewModel::restore(const QString &itemId)
{
    const QUuid id = parseId(itemId);
    for (const PersistedArtifactHistoryItem &item : history()->items()) {
        if (item.id == id) {
            // Restores from a copy: the setters send signals, and a handler that reloads or clears
            // the history would leave a reference into the list dangling.
            restore(PersistedArtifactHistoryItem(item));
            return;
        }
    }
}

void ArtifactsViewModel::deleteHistoryItem(const QUuid &id)
{
    // Fetched before the delete, so a first load happens while the record still exists and
    // remove() works on a filled list.
    ArtifactHistoryListModel *list = history();
    ArtifactHistoryDataService().deleteRecords({id});
    list->remove(id);
}

void ArtifactsViewModel::deleteHistoryItem(const QString &itemId)
{
    const QUuid id = parseId(itemId);
    if (!id.isNull())
        deleteHistoryItem(id);
}

void ArtifactsViewModel::clearAllHistory()
{
    ArtifactHistoryDataService().deleteAll();
    // Marks the list as loaded without reading the store, and uses m_history directly, because
    // history() would first load what is to be thrown away.
    m_historyLoaded = true;
    m_history->setItems({});
}

void ArtifactsViewModel::reloadHistory()
{
    m_historyLoaded = true;
    m_history->setItems(ArtifactHistoryDataService().loadAll());
}

void ArtifactsViewModel::pasteInput()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString pasted = clipboard ? clipboard->text() : QString();
    if (pasted.isEmpty())
        return;
    // The cut counts user-perceived characters, so it does not split an emoji or an accented
    // letter built from several code units.
    const QString text = Graphemes::left(pasted, maxCharacters());
    // Pasting twice into an empty tool with an instruction field fills the input, then the
    // instructions. Once both hold text, a third paste replaces the input.
    if (m_selectedTool.hasInstructionField && !m_inputText.isEmpty() && m_instructionText.isEmpty())
        setInstructionText(text);
    else
        setInputText(text);
}

bool ArtifactsViewModel::copyText(const QString &text) const
{
    return ShareService::shared().replaceClipboardText(text);
}

void ArtifactsViewModel::copyOutput()
{
    if (!m_outputText.isEmpty())
        copyText(m_outputText);
}

// Lowers everything, then raises a letter that starts the text or follows a space: "visual BASIC"
// becomes "Visual Basic". Only spaces start a word, so "objective-c" becomes "Objective-c".
QString ArtifactsViewModel::codeBlockLabel(const QString &language)
{
    if (language.isEmpty())
        return QStringLiteral("Code");
    QString label = language.toLower();
    bool wordStart = true;
    for (QChar &c : label) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return label;
}

// Marks are kept so that accents written as separate characters survive. The test is per UTF-16
// unit: "A/B" gives "A_B", while an emoji outside the basic plane gives two underscores.
QString ArtifactsViewModel::exportFileName(const QString &toolTitle)
{
    QString name;
    for (QChar c : toolTitle)
        name += (c.isLetterOrNumber() || c.isMark()) ? c : QLatin1Char('_');
    return name + QStringLiteral("_output.txt");
}

void ArtifactsViewModel::exportOutput()
{
    if (m_outputText.isEmpty())
        return;
    const std::optional<QString> path = SaveDialogService::shared()->chooseSaveLocation(
        exportFileName(m_selectedTool.title), {QStringLiteral("txt")});
    // A dialog closed without a choice is not an error, so no alert follows.
    if (!path || path->isEmpty())
        return;
    // The choice is made at each export, so a writer set later applies from the next one.
    const std::shared_ptr<FileWriter> writer = m_fileWriter ? m_fileWriter : FileWriter::standard();
    QString error;
    if (!writer->writeFileExplaining(*path, m_outputText.toUtf8(), error)) {
        qCInfo(lcArtifacts) << "export failed:" << error;
        showError(kExportFailedTitle, error);
        return;
    }
    ::publish(m_alertTitle, LanguageHandler::localized(kExportCompleteTitle), this,
              &ArtifactsViewModel::alertTitleChanged);
    ::publish(m_alertMessage,
              LanguageHandler::localized(kSavedAsMessage).arg(QFileInfo(*path).fileName()), this,
              &ArtifactsViewModel::alertMessageChanged);
    // The success texts do not go through showError(), which would look up the finished message.
    // The pattern is localized first and the file name filled in afterwards, so the lookup key
    // stays constant.
    setShowAlert(true);
}

// --- the character cap --------------------------------------------------------------------------

int ArtifactsViewModel::characterCount(const QString &text) const
{
    // Counts in the same unit as limitedText() and pasteInput(), so a counter and the cap agree:
    // "e" followed by a combining accent is one character here, though size() gives 2.
    return int(Graphemes::count(text));
}

QString ArtifactsViewModel::limitedText(const QString &text, int max) const
{
    return Graphemes::count(text) > max ? Graphemes::left(text, max) : text;
}
