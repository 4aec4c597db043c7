#pragma once

#include <QString>

// The outcome of an export, which the caller turns into its own message.
class ExportResult {
public:
    enum class Kind {
        success,
        failure,
        cancelled
    };

    // The file was written; fileName is the last path component the user chose.
    static ExportResult success(const QString &fileName) { return {Kind::success, fileName}; }
    // Nothing usable was written; message says why, for the user.
    static ExportResult failure(const QString &message) { return {Kind::failure, message}; }
    // The user dismissed the save dialog; nothing was written.
    static ExportResult cancelled() { return {Kind::cancelled, QString()}; }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::success; }
    bool isFailure() const { return m_kind == Kind::failure; }
    bool isCancelled() const { return m_kind == Kind::cancelled; }
    // The written file's name for success, empty otherwise.
    QString fileName() const { return m_kind == Kind::success ? m_text : QString(); }
    // The reason for failure, empty otherwise.
    QString errorMessage() const { return m_kind == Kind::failure ? m_text : QString(); }

    bool operator==(const ExportResult &other) const = default;

private:
    ExportResult(Kind kind, const QString &text) : m_kind(kind), m_text(text) {}

    Kind m_kind;
    QString m_text;
};
