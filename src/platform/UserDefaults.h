#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class FileWriter;

// Data whose bytes are made only when needed: by the writing thread for the file, or by the
// first read. make() must be safe to call on any thread, more than once.
struct UserDefaultsDeferredData {
    std::function<QByteArray()> make;
};
Q_DECLARE_METATYPE(UserDefaultsDeferredData)

// A settings domain: a typed key-value store kept as one JSON file in the XDG config
// folder and written whole, atomically, after every change: in memory at once, in the file
// soon after, on a thread of its own (flush() waits for it), which also encodes the values,
// so a change costs the caller nothing that grows with the domain; changes made during a
// write go out together in the next. Values are strings, bools,
// 64-bit integers, doubles, data (QByteArray), dates and arrays and dictionaries of these.
// A read of a missing key or of a value of another type gives the caller's default.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process's standard domain.
    static UserDefaults &standard();
    // Starts reading the standard domain's file on a thread of its own; its opening takes
    // what was read. For the start, before anything else uses the domain.
    static void readStandardAhead();
    // A named suite, or nullptr when its file cannot be created or written.
    static UserDefaults *suite(const QString &name);
    // The app's settings suite ("group23." + bundle id), or nullptr when it cannot be opened.
    static UserDefaults *settingsSuiteIfAvailable();
    // The settings suite, or the standard domain when the suite cannot be opened.
    static UserDefaults &settingsSuite();

    // Tests: the writer later-opened domains use, and forgetting every cached domain.
    static void setWriterForNewDomains(std::shared_ptr<FileWriter> writer);
    static void resetForTesting();

    UserDefaults(const QString &filePath, std::shared_ptr<FileWriter> writer,
                 QObject *parent = nullptr);
    ~UserDefaults() override;

    // Waits until the changes made so far are written to the file, or have failed to be
    // (flushAll: those of every domain). The process's exit flushes.
    void flush();
    static void flushAll();

    QString filePath() const { return m_path; }

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    QStringList keys() const;
    void remove(const QString &key);
    // Accepts the types listed above; anything else is refused and returns false.
    bool setValue(const QString &key, const QVariant &value);
    // Several values in one write of the file; refused whole (false) when any is refused.
    // A UserDefaultsDeferredData value stores data made later: reads give its bytes.
    bool setValues(const QVariantMap &values);
    // For data the caller has read and keeps in its own form: the domain keeps, in place of
    // the bytes, how to make them again, so the value is not held twice. Nothing is written
    // and no change is signalled, as the value stays the same. False when key holds no data.
    bool holdDataAsDeferred(const QString &key, const UserDefaultsDeferredData &remake);

    QString string(const QString &key, const QString &fallback = {}) const;
    bool boolean(const QString &key, bool fallback = false) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    double number(const QString &key, double fallback = 0.0) const;
    QByteArray data(const QString &key, const QByteArray &fallback = {}) const;
    QDateTime date(const QString &key, const QDateTime &fallback = {}) const;
    QVariantList array(const QString &key, const QVariantList &fallback = {}) const;
    QVariantMap dictionary(const QString &key, const QVariantMap &fallback = {}) const;

    // Whether the last write reached the file (once the writes so far are done).
    bool lastWriteSucceeded() const;
    // Calls done on the main thread, which does not wait for it, once the changes made so far
    // have been written (true) or have failed to be (false); never when context is gone.
    void whenWritten(QObject *context, std::function<void(bool written)> done);

signals:
    void valueChanged(const QString &key);
    // The first failed write after a successful one (the values stay in memory and go out
    // with the next write), naming the file that could not be written. Emitted on the main
    // thread once the write has been tried.
    void writeFailed(const QString &file);

private:
    struct WriteSlot;

    void load();
    // Hands the values to the writing thread (m_mutex held).
    void persistLocked();
    void enqueueWrite(QVariantMap snapshot);

    QString m_path;
    mutable QMutex m_mutex;
    mutable QVariantMap m_values; // deferred data are replaced by their bytes when read
    std::shared_ptr<WriteSlot> m_slot;
};
