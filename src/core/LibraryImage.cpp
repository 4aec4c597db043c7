/*
 * Decodes the library's sample prompts, leaving out unusable entries and keeping the order
 * objectList gives. Each id joins the entry's position to a hash of its address, so two entries
 * with the same address still get different ids.
 */
#include "LibraryImage.h"

#include "RemoteValue.h"

#include <QHash>
#include <QUrl>

namespace {

QString urlHashDigits(const QString &url)
{
    // Read as signed, then stripped of its sign, so the id holds digits only: -5 gives "5".
    const auto hash = static_cast<qint64>(qHash(url, QHashSeed::globalSeed()));
    // The magnitude of the most negative value does not fit in qint64; unsigned does.
    const quint64 magnitude = hash < 0 ? quint64(0) - quint64(hash) : quint64(hash);
    return QString::number(magnitude);
}

} // namespace

QList<LibraryImage> LibraryImage::decodeList(const QJsonValue &value)
{
    using namespace RemoteValue;
    QList<LibraryImage> images;
    const QList<QJsonObject> entries = objectList(value);
    for (qsizetype position = 0; position < entries.size(); ++position) {
        const QJsonObject &entry = entries.at(position);
        const auto prompt = text(entry.value(QLatin1String("prompt")));
        const auto url = text(entry.value(QLatin1String("url")));
        if (!prompt || !url || prompt->trimmed().isEmpty() || url->isEmpty())
            continue;
        if (!QUrl(*url, QUrl::StrictMode).isValid())
            continue;
        // The position counts skipped entries too: when entry 0 is dropped, the next id starts
        // with "library_1_".
        images.append(LibraryImage{
            QStringLiteral("library_%1_%2").arg(position).arg(urlHashDigits(*url)), *prompt, *url});
    }
    return images;
}
