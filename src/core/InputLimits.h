#pragma once

#include <QtGlobal>

// Every limit on what the user puts in: typed text, names, pasted texts and attached files.
// The one place these numbers are written; the views read them through TextLimits.
namespace InputLimits {

// User-perceived characters typed into the composer; its counter shows from 500 below.
inline constexpr int composerCharacters = 5000;
inline constexpr int composerCounterMargin = 500;
// Files waiting in the composer for one message.
inline constexpr int attachmentCount = 3;
// Pasted-text cards of one message, and the characters each keeps.
inline constexpr int pastedTextCount = 3;
inline constexpr qsizetype pastedTextCharacters = 10'000;
// A paste larger than this many characters is refused.
inline constexpr qsizetype pasteCharacters = 1'000'000;
// Bytes of one image (10 MiB) or one PDF (25 MiB), and of all waiting files together (60 MiB).
inline constexpr qint64 imageBytes = 10'485'760;
inline constexpr qint64 pdfBytes = 26'214'400;
inline constexpr qint64 totalAttachmentBytes = 62'914'560;
// Pages of one PDF.
inline constexpr int pdfPages = 600;
// Pixels of an image's longer side; larger images are scaled down before upload.
inline constexpr int imageDimension = 7999;
// User-perceived characters of a project's or chat's name.
inline constexpr int nameCharacters = 50;

} // namespace InputLimits
