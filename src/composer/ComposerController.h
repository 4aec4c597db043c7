#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "backend/NetowrkChecker.h"
#include "composer/ComposerHost.h"
#include "composer/VoiceInputPermissions.h"
#include "core/InputLimits.h"
#include "shell/MainViewModel.h"

// The composer's rules, behind the chat screen's input panel: the two values derived from the
// text, the key and paste rules, send and stop, the file picker's limits, the menu flags of
// the chips and the alert flags. The view is layout only. Main thread only.
//
// The panel's text field is the source of the text while the user types (textEdited()); the
// session's own changes arrive through its inputTextVersion, and every change the composer
// makes itself is announced by fieldTextChanged() so the field shows it.
class ComposerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ComposerHost *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // MainViewModel::shared() unless set.
    Q_PROPERTY(MainViewModel *mainViewModel READ mainViewModel WRITE setMainViewModel NOTIFY
                   mainViewModelChanged)
    Q_PROPERTY(NetowrkChecker *networkChecker READ networkChecker WRITE setNetworkChecker NOTIFY
                   networkCheckerChanged)
    Q_PROPERTY(int maxInputCharacters READ maxInputCharacters WRITE setMaxInputCharacters NOTIFY
                   maxInputCharactersChanged)
    Q_PROPERTY(int maxAttachmentCount READ maxAttachmentCount WRITE setMaxAttachmentCount NOTIFY
                   maxAttachmentCountChanged)
    Q_PROPERTY(int inputCharCount READ inputCharCount NOTIFY inputCharCountChanged)
    Q_PROPERTY(bool inputHasText READ inputHasText NOTIFY inputHasTextChanged)
    Q_PROPERTY(bool localHasContent READ localHasContent NOTIFY localHasContentChanged)
    Q_PROPERTY(bool showCounter READ showCounter NOTIFY inputCharCountChanged)
    Q_PROPERTY(bool showNoInternetAlert READ showNoInternetAlert WRITE setShowNoInternetAlert NOTIFY
                   showNoInternetAlertChanged)
    Q_PROPERTY(bool showPasteTooLargeAlert READ showPasteTooLargeAlert WRITE
                   setShowPasteTooLargeAlert NOTIFY showPasteTooLargeAlertChanged)
    Q_PROPERTY(bool showPlusMenu READ showPlusMenu WRITE setShowPlusMenu NOTIFY menusChanged)
    Q_PROPERTY(
        bool showProjectMenu READ showProjectMenu WRITE setShowProjectMenu NOTIFY menusChanged)
    Q_PROPERTY(bool showStyleMenu READ showStyleMenu WRITE setShowStyleMenu NOTIFY menusChanged)
    Q_PROPERTY(bool showModelMenu READ showModelMenu WRITE setShowModelMenu NOTIFY menusChanged)
    // The pasted-text card in the preview sheet: its map, or undefined.
    Q_PROPERTY(QVariant selectedPastedAttachment READ selectedPastedAttachment WRITE
                   setSelectedPastedAttachment NOTIFY selectedPastedAttachmentChanged)
    Q_PROPERTY(VoiceInputPermissions *permissions READ permissions CONSTANT)
    Q_PROPERTY(QStringList responseStyles READ responseStyles CONSTANT)
    Q_PROPERTY(QVariantList enabledModels READ enabledModels NOTIFY modelsChanged)
    Q_PROPERTY(bool showContextToggle READ showContextToggle NOTIFY configurationChanged)
    Q_PROPERTY(qint64 contextMessageLimit READ contextMessageLimit NOTIFY configurationChanged)
    // English; the view looks them up.
    Q_PROPERTY(QString webSearchTooltip READ webSearchTooltip NOTIFY tooltipsChanged)
    Q_PROPERTY(QString contextTooltip READ contextTooltip NOTIFY tooltipsChanged)

public:
    static constexpr qsizetype pasteSizeLimit = InputLimits::pasteCharacters;
    static constexpr qint64 maxImageBytes = InputLimits::imageBytes;
    static constexpr qint64 maxPDFBytes = InputLimits::pdfBytes;
    static constexpr qint64 maxTotalBytes = InputLimits::totalAttachmentBytes;
    static constexpr int maxPDFPages = InputLimits::pdfPages;
    static constexpr int caretMoveDelayMs = 50;

    explicit ComposerController(QObject *parent = nullptr);
    ~ComposerController() override;

    ComposerHost *viewModel() const { return m_viewModel; }
    void setViewModel(ComposerHost *viewModel);
    MainViewModel *mainViewModel() const;
    void setMainViewModel(MainViewModel *mainViewModel);
    NetowrkChecker *networkChecker() const { return m_networkChecker; }
    void setNetworkChecker(NetowrkChecker *checker);
    int maxInputCharacters() const { return m_maxInputCharacters; }
    void setMaxInputCharacters(int max);
    int maxAttachmentCount() const { return m_maxAttachmentCount; }
    void setMaxAttachmentCount(int max);

    int inputCharCount() const { return m_inputCharCount; }
    bool inputHasText() const { return m_inputHasText; }
    bool localHasContent() const;
    bool showCounter() const
    {
        return m_inputCharCount >= m_maxInputCharacters - InputLimits::composerCounterMargin;
    }
    bool showNoInternetAlert() const { return m_showNoInternetAlert; }
    void setShowNoInternetAlert(bool show);
    bool showPasteTooLargeAlert() const { return m_showPasteTooLargeAlert; }
    void setShowPasteTooLargeAlert(bool show);
    bool showPlusMenu() const { return m_showPlusMenu; }
    void setShowPlusMenu(bool show);
    bool showProjectMenu() const { return m_showProjectMenu; }
    void setShowProjectMenu(bool show);
    bool showStyleMenu() const { return m_showStyleMenu; }
    void setShowStyleMenu(bool show);
    bool showModelMenu() const { return m_showModelMenu; }
    void setShowModelMenu(bool show);
    QVariant selectedPastedAttachment() const { return m_selectedPastedAttachment; }
    void setSelectedPastedAttachment(const QVariant &card);
    VoiceInputPermissions *permissions() const { return m_permissions; }
    static QStringList responseStyles();
    QVariantList enabledModels() const;
    bool showContextToggle() const;
    qint64 contextMessageLimit() const;

    // --- text -------------------------------------------------------------------------------
    // The field's text changed by the user.
    Q_INVOKABLE void textEdited(const QString &text);
    // Re-reads the derived values from the session (appearance, version bumps).
    Q_INVOKABLE void refreshFromSession();

    // --- keys and pastes ----------------------------------------------------------------------
    // A key pressed anywhere in the composer's window (ComposerKeyMonitor). True when the
    // composer takes it (the focused item must not see it). fieldEnabled: the field accepts input;
    // composing: an input method shows pre-edit text.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool fieldEnabled = true,
                               bool composing = false);
    // Ctrl+V or Shift+Insert.
    static bool isPasteKey(int key, int modifiers);
    // A paste of the given text by any route (keys, menu, middle click). True when the
    // composer takes it.
    Q_INVOKABLE bool handlePaste(const QString &text, bool fieldEnabled = true);
    // The middle-click paste of the primary selection. True when the composer takes it.
    Q_INVOKABLE bool pasteSelection(bool fieldEnabled = true);

    // --- buttons ------------------------------------------------------------------------------
    Q_INVOKABLE void sendOrStop();
    // Sends what the composer holds (content and network checked again).
    Q_INVOKABLE void attemptSendMessage();
    Q_INVOKABLE void enhance();
    Q_INVOKABLE void microphonePressed();
    Q_INVOKABLE void removePastedText(const QString &id);

    // --- file picker --------------------------------------------------------------------------
    Q_INVOKABLE void openFilePicker();
    // Steps after the dialog: size, total and page checks, then the upload. The refusal text
    // (English) or none.
    std::optional<QString> checkChosenFile(const QString &path) const;
    Q_INVOKABLE void acceptChosenFile(const QString &path);
    static QStringList fileNameFilters();

    // --- chips and menus ---------------------------------------------------------------------
    Q_INVOKABLE void plusButtonClicked();
    // Closes the innermost open menu (a submenu before its menu); false when none is open.
    Q_INVOKABLE bool closeInnermostMenu();
    Q_INVOKABLE void addFilesClicked();
    Q_INVOKABLE void projectMenuTriggerClicked();
    Q_INVOKABLE void styleMenuTriggerClicked();
    Q_INVOKABLE void projectRowClicked(const QString &projectID);
    Q_INVOKABLE void createProjectClicked();
    Q_INVOKABLE void styleRowClicked(const QString &style);
    Q_INVOKABLE bool isStyleSelected(const QString &style) const;
    Q_INVOKABLE void clearStyle();
    Q_INVOKABLE void modelChipClicked();
    Q_INVOKABLE void modelRowClicked(const QString &modelID);
    QString webSearchTooltip() const;
    QString contextTooltip() const;
    void assignCurrentChatToProject(const QUuid &projectID);

    // Fills "%d" and "%@" in order, after the lookup.
    static QString formatted(const QString &format, const QStringList &values);

signals:
    void viewModelChanged();
    void mainViewModelChanged();
    void networkCheckerChanged();
    void maxInputCharactersChanged();
    void maxAttachmentCountChanged();
    void inputCharCountChanged();
    void inputHasTextChanged();
    void localHasContentChanged();
    void showNoInternetAlertChanged();
    void showPasteTooLargeAlertChanged();
    void menusChanged();
    void selectedPastedAttachmentChanged();
    void modelsChanged();
    void configurationChanged();
    void tooltipsChanged();
    // The composer replaced the text: the field shows viewModel.inputText again.
    void fieldTextChanged();
    // The field takes the focus, and later its caret goes to the end.
    void focusRequested();
    void caretToEndRequested();

private:
    void sendStep();
    void insertInline(const QString &text);
    void setDerived(int count, bool hasText, bool alwaysAssignHasText);
    bool isOnline() const;

    QPointer<ComposerHost> m_viewModel;
    QPointer<MainViewModel> m_mainViewModel;
    QPointer<NetowrkChecker> m_networkChecker;
    VoiceInputPermissions *m_permissions;
    int m_pendingToken = 0;
    int m_maxInputCharacters = InputLimits::composerCharacters;
    int m_maxAttachmentCount = InputLimits::attachmentCount;
    int m_inputCharCount = 0;
    bool m_inputHasText = false;
    bool m_showNoInternetAlert = false;
    bool m_showPasteTooLargeAlert = false;
    bool m_showPlusMenu = false;
    bool m_showProjectMenu = false;
    bool m_showStyleMenu = false;
    bool m_showModelMenu = false;
    QVariant m_selectedPastedAttachment;
    QList<QMetaObject::Connection> m_sessionConnections;
};
