/*
 * Converts text to and from Base64, with an empty optional for any failure. Encoding refuses
 * broken UTF-16 before it converts anything. Decoding filters the source, checks its length and
 * padding by hand, then has Qt decode the bytes and the UTF-8 strictly, so malformed bytes never
 * turn into replacement characters.
 */
#include "ArtifactBase64.h"

#include <QByteArray>
#include <QStringDecoder>

namespace ArtifactBase64 {

namespace {

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // A pair is stepped over whole, so its low half isn't met on its own and taken for a
            // lone one.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

bool isAlphabet(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

} // namespace

std::optional<QString> encode(const QString &text)
{
    if (hasLoneSurrogate(text))
        return std::nullopt;
    // Empty text gives an empty string here, which decode refuses.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QString> decode(const QString &source)
{
    QByteArray kept;
    bool sawAny = false;
    for (QChar c : source) {
        if (c.isSpace())
            continue;
        sawAny = true;
        const char32_t u = c.unicode();
        if (isAlphabet(u) || u == '=')
            kept.append(char(u));
    }
    // Unpadded input is refused: "QQ" leaves two characters and fails, "QQ==" leaves four and goes
    // on.
    if (!sawAny || kept.isEmpty() || kept.size() % 4 != 0)
        return std::nullopt;
    const qsizetype firstPad = kept.indexOf('=');
    if (firstPad >= 0) {
        // For "QQ==" firstPad is 2 and padding 2; "Q===" gives 3 and fails.
        const qsizetype padding = kept.size() - firstPad;
        if (padding > 2)
            return std::nullopt;
        for (qsizetype i = firstPad; i < kept.size(); ++i)
            if (kept.at(i) != '=')
                return std::nullopt;
    }
    const auto result =
        QByteArray::fromBase64Encoding(kept, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error; ConvertInitialBom keeps a leading
    // byte order mark in the text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(*result);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace ArtifactBase64
