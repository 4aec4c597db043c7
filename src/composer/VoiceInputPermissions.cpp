/*
 * Decides from the provider's two permission states whether dictation may go ahead, and keeps one
 * stored message from which the alert's title, its settings pane and its settings button are
 * derived. checkPermissions() stores the message at once when something is refused, while
 * requestPermissions() leaves that to the answers, which postRefusal() queues to this object's
 * thread. On both paths the message is stored before the alert is raised.
 */
#include "VoiceInputPermissions.h"

#include "core/Publish.h"

#include <QPointer>

const QString VoiceInputPermissions::microphoneMessage =
    QStringLiteral("Mirelo needs Microphone access to record voice messages.");
// settingsPane() searches the stored text for "Speech", so this message and the next must keep
// that word, and the two microphone messages must not gain it.
const QString VoiceInputPermissions::speechMessage =
    QStringLiteral("Mirelo needs Speech Recognition access to transcribe your voice messages.");
const QString VoiceInputPermissions::bothMessage = QStringLiteral(
    "Mirelo needs Speech Recognition and Microphone access to transcribe your voice messages.");

const QString VoiceInputPermissions::noMicrophoneMessage =
    QStringLiteral("No microphone was found. Connect a microphone and try again.");

VoiceInputPermissions::VoiceInputPermissions(QObject *parent)
    : VoiceInputPermissions(MediaPermissionProvider::shared(), parent)
{}

VoiceInputPermissions::VoiceInputPermissions(std::shared_ptr<MediaPermissionProvider> provider,
                                             QObject *parent)
    : QObject(parent), m_provider(std::move(provider))
{}

void VoiceInputPermissions::setShowPermissionAlert(bool show)
{
    publish(m_showPermissionAlert, show, this, &VoiceInputPermissions::showPermissionAlertChanged);
}

void VoiceInputPermissions::setPermissionAlertMessage(const QString &message)
{
    publish(m_permissionAlertMessage, message, this,
            &VoiceInputPermissions::permissionAlertMessageChanged);
}

bool VoiceInputPermissions::checkPermissions()
{
    const MediaAuthorization speech = m_provider->speechRecognitionStatus();
    const MediaAuthorization microphone = m_provider->microphoneStatus();
    if (speech == MediaAuthorization::Authorized && microphone == MediaAuthorization::Authorized)
        return true;
    // Tested before the refusals, so one undecided permission is enough: speech NotDetermined with
    // microphone Denied returns true, stores no message and asks for speech only.
    if (speech == MediaAuthorization::NotDetermined ||
        microphone == MediaAuthorization::NotDetermined) {
        // The speech service asks again itself and records only once both are granted.
        requestPermissions();
        return true;
    }
    // No microphone at all is no refusal: asking for access would not help.
    if (microphone == MediaAuthorization::Restricted)
        setPermissionAlertMessage(noMicrophoneMessage);
    // Denied and restricted alike.
    else if (speech == MediaAuthorization::Authorized)
        setPermissionAlertMessage(microphoneMessage);
    else if (microphone == MediaAuthorization::Authorized)
        setPermissionAlertMessage(speechMessage);
    else
        setPermissionAlertMessage(bothMessage);
    // The message is stored by now, but the alert is not raised; that is left to
    // checkPermissionsOrAlert().
    return false;
}

void VoiceInputPermissions::requestPermissions()
{
    // Both go out at once; when both are refused, the later answer's message stays.
    QPointer<VoiceInputPermissions> self(this);
    if (m_provider->speechRecognitionStatus() == MediaAuthorization::NotDetermined) {
        // The answer may come after this object is gone, hence the QPointer. A grant changes
        // nothing here.
        m_provider->requestSpeechRecognition([self](MediaAuthorization status) {
            if (status != MediaAuthorization::Authorized && self)
                self->postRefusal(speechMessage);
        });
    }
    if (m_provider->microphoneStatus() == MediaAuthorization::NotDetermined) {
        m_provider->requestMicrophone([self](bool granted) {
            if (!granted && self)
                self->postRefusal(microphoneMessage);
        });
    }
}

bool VoiceInputPermissions::checkPermissionsOrAlert()
{
    if (checkPermissions())
        return true;
    setShowPermissionAlert(true);
    return false;
}

bool VoiceInputPermissions::openSettings()
{
    return SystemSettingsOpener::open(settingsPane(m_permissionAlertMessage));
}

QString VoiceInputPermissions::permissionAlertTitle() const
{
    // QT_TR_NOOP only marks the texts for the translation tools and yields the English, which the
    // view must look up. Comparing with the whole message is why the title can share the message's
    // change signal.
    return m_permissionAlertMessage == noMicrophoneMessage
               ? QString::fromUtf8(QT_TR_NOOP("No Microphone"))
               : QString::fromUtf8(QT_TR_NOOP("Permission Required"));
}

bool VoiceInputPermissions::canOpenSettings() const
{
    // Bindings read this again only when the message changes, since it has no signal of its own.
    return SystemSettingsOpener::canOpen(settingsPane(m_permissionAlertMessage));
}

SystemSettingsOpener::Pane VoiceInputPermissions::settingsPane(const QString &englishMessage)
{
    // bothMessage names both permissions and so opens the speech pane; an empty message falls to
    // the microphone pane.
    return englishMessage.contains(QLatin1String("Speech"))
               ? SystemSettingsOpener::Pane::SpeechRecognition
               : SystemSettingsOpener::Pane::Microphone;
}

void VoiceInputPermissions::postRefusal(const QString &message)
{
    // Queued even when already on the main thread, so a provider that answers at once does not
    // raise the alert from inside requestPermissions().
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            setPermissionAlertMessage(message);
            setShowPermissionAlert(true);
        },
        Qt::QueuedConnection);
}
