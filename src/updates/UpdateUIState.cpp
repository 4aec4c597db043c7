/*
 * Builds, compares and prints the states of the update dialog. The factories start from of(), so
 * the fields a kind does not use keep their defaults. operator== and debugText switch on kind and
 * read just the fields of that kind. A new kind that carries values therefore needs a case in
 * both.
 */
#include "UpdateUIState.h"

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

UpdateUIState UpdateUIState::of(Kind kind)
{
    UpdateUIState state;
    state.kind = kind;
    return state;
}

UpdateUIState UpdateUIState::updateFound(const QString &version, const QString &build,
                                         bool informationOnly, bool alreadyDownloaded)
{
    UpdateUIState state = of(Kind::UpdateFound);
    state.version = version;
    state.build = build;
    state.informationOnly = informationOnly;
    state.alreadyDownloaded = alreadyDownloaded;
    return state;
}

UpdateUIState UpdateUIState::downloading(std::optional<quint64> expectedLength, quint64 received)
{
    UpdateUIState state = of(Kind::Downloading);
    state.expectedLength = expectedLength;
    state.bytesReceived = received;
    return state;
}

UpdateUIState UpdateUIState::extracting(double progress)
{
    UpdateUIState state = of(Kind::Extracting);
    state.progress = progress;
    return state;
}

UpdateUIState UpdateUIState::error(const QString &message)
{
    UpdateUIState state = of(Kind::Error);
    state.message = message;
    return state;
}

bool UpdateUIState::operator==(const UpdateUIState &other) const
{
    if (kind != other.kind)
        return false;
    // Fields outside the current kind are skipped even if someone set them: two Idle states with
    // different messages are equal. A kind without its own case lands in default and equals any
    // other state of that kind.
    switch (kind) {
    case Kind::UpdateFound:
        return version == other.version && build == other.build &&
               informationOnly == other.informationOnly &&
               alreadyDownloaded == other.alreadyDownloaded;
    case Kind::Downloading:
        return expectedLength == other.expectedLength && bytesReceived == other.bytesReceived;
    case Kind::Extracting:
        // Exact comparison of doubles, so the smallest step in progress makes a different state.
        return progress == other.progress;
    case Kind::Error:
        return message == other.message;
    default:
        return true;
    }
}

QString UpdateUIState::debugText() const
{
    switch (kind) {
    case Kind::Idle:
        return QStringLiteral("idle");
    case Kind::Checking:
        return QStringLiteral("checking");
    case Kind::UpdateFound:
        // One arg call with four texts replaces all places in a single pass, so a version that
        // itself contains "%2" is printed as it is. Chained calls would fill it in.
        return QStringLiteral("updateFound(version: %1, build: %2, informationOnly: %3, "
                              "alreadyDownloaded: %4)")
            .arg(quoted(version), quoted(build), flag(informationOnly), flag(alreadyDownloaded));
    case Kind::Downloading:
        // An unknown length prints as "nil", which keeps it apart from a known length of 0.
        // Chaining is harmless here, as the first value is digits or "nil" and brings no place
        // marker.
        return QStringLiteral("downloading(expectedLength: %1, received: %2)")
            .arg(expectedLength ? QString::number(*expectedLength) : QStringLiteral("nil"))
            .arg(bytesReceived);
    case Kind::Extracting:
        return QStringLiteral("extracting(progress: %1)").arg(progress);
    case Kind::ReadyToInstall:
        return QStringLiteral("readyToInstall");
    case Kind::Installing:
        return QStringLiteral("installing");
    case Kind::NotFound:
        return QStringLiteral("notFound");
    case Kind::Error:
        return QStringLiteral("error(%1)").arg(quoted(message));
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}
