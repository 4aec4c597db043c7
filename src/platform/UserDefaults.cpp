/*
 * Keeps settings in memory as maps of keys to values, one map per JSON file, and saves changes in
 * the background. Opening a domain decodes its file; setters bring values into the form a re-read
 * would give, store them under m_mutex and queue a snapshot. A single writing thread encodes the
 * newest snapshot and passes it to the domain's FileWriter. Shared domains live in a registry
 * under its own mutex, while flushing and completion callbacks rely on one process-wide count of
 * jobs.
 */
#include "UserDefaults.h"
#include "platform/PlatformLogging.h"

#include "AppConstants.h"
#include "FileWriter.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <array>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

// JSON has one number type and neither bytes nor dates, so such values are wrapped in an object
// whose only key names the type: the integer 42 becomes {"$int": 42}. Maps are wrapped too, so a
// stored map with a key "$int" cannot be mistaken for an integer: {"$int": 5} is written as
// {"$dict": {"$int": {"$int": 5}}}.
const QString kInt = QStringLiteral("$int");
const QString kDouble = QStringLiteral("$double");
const QString kData = QStringLiteral("$data");
const QString kDate = QStringLiteral("$date");
const QString kDict = QStringLiteral("$dict");

std::optional<QJsonValue> encode(const QVariant &value);

std::optional<QJsonValue> encodeList(const QVariantList &list)
{
    QJsonArray array;
    for (const QVariant &item : list) {
        const auto encoded = encode(item);
        // One item that cannot be encoded rejects the whole list, rather than shortening it and
        // shifting the later items.
        if (!encoded)
            return std::nullopt;
        array.append(*encoded);
    }
    return QJsonValue(array);
}

std::optional<QJsonValue> encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // Built from a 64-bit integer, not a double, which would lose digits above 2^53. Unsigned
        // 64-bit values have no case here and are refused.
        return QJsonValue(QJsonObject{{kInt, QJsonValue(value.toLongLong())}});
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(QJsonObject{{kDouble, value.toDouble()}});
    case QMetaType::QByteArray:
        return QJsonValue(
            QJsonObject{{kData, QString::fromLatin1(value.toByteArray().toBase64())}});
    case QMetaType::QDateTime:
        // Only the instant is kept, in milliseconds; the time zone is not, and decode() gives the
        // date back in local time.
        return QJsonValue(QJsonObject{{kDate, QJsonValue(value.toDateTime().toMSecsSinceEpoch())}});
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return encodeList(list);
    }
    case QMetaType::QVariantList:
        return encodeList(value.toList());
    case QMetaType::QVariantMap: {
        QJsonObject dict;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto encoded = encode(it.value());
            if (!encoded)
                return std::nullopt;
            dict.insert(it.key(), *encoded);
        }
        return QJsonValue(QJsonObject{{kDict, dict}});
    }
    default:
        // The id of a registered type is known only at run time, so it cannot be a case label. The
        // bytes are made here, which for a queued write means on the writing thread.
        if (value.typeId() == qMetaTypeId<UserDefaultsDeferredData>())
            return encode(QVariant(value.value<UserDefaultsDeferredData>().make()));
        return std::nullopt;
    }
}

// The value of a base64 digit, or -1.
constexpr std::array<qint8, 128> base64Digits = [] {
    std::array<qint8, 128> digits{};
    digits.fill(-1);
    for (int i = 0; i < 26; ++i) {
        // "A" to "Z" give 0 to 25, "a" to "z" 26 to 51, and the decimal digits 52 to 61.
        digits['A' + i] = qint8(i);
        digits['a' + i] = qint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        digits['0' + i] = qint8(52 + i);
    digits['+'] = 62;
    digits['/'] = 63;
    return digits;
}();

// Stored data in the form this class writes (padded standard base64), decoded in one pass:
// a long history is read at every start. Any other text is left to Qt's lenient decoder.
QByteArray decodeStoredData(const QString &text)
{
    const qsizetype size = text.size();
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype padding = 0;
    if (size % 4 == 0 && size > 0) {
        // One or two "=" at the end stand for bytes that the last group of four does not have.
        padding = chars[size - 1] == u'=' ? (chars[size - 2] == u'=' ? 2 : 1) : 0;
    }
    QByteArray out;
    if (size % 4 == 0) {
        // The exact length is known in advance: "TWE=" has one group and one padding sign, so 1 *
        // 3 - 1 = 2 bytes. An empty text gives no groups and returns empty data.
        out.resize(size / 4 * 3 - padding);
        char *to = out.data();
        const qsizetype groups = size / 4;
        bool valid = true;
        for (qsizetype g = 0; g < groups && valid; ++g) {
            const char16_t *in = chars + g * 4;
            const bool last = g == groups - 1;
            int value = 0;
            for (int i = 0; i < 4; ++i) {
                const char16_t c = in[i];
                int digit = c < 128 ? base64Digits[c] : -1;
                // "=" is accepted only in the counted places at the very end. In "T=Q=" the first
                // one is a fault, and the text goes to Qt's decoder.
                if (digit < 0 && last && i >= 4 - padding)
                    digit = 0; // the padding
                if (digit < 0) {
                    valid = false;
                    break;
                }
                // Four digits of 6 bits make 24 bits, that is three bytes. "TWE=" has the digits
                // 19, 22, 4 and 0, which make 0x4D6100; the loop below keeps the upper two bytes,
                // "Ma".
                value = value << 6 | digit;
            }
            const int kept = last ? 3 - int(padding) : 3;
            // Nothing is written for an invalid group, and the bytes made so far are dropped with
            // the buffer.
            for (int i = 0; i < kept && valid; ++i)
                *to++ = char(value >> (16 - 8 * i));
        }
        if (valid)
            return out;
    }
    return QByteArray::fromBase64(text.toLatin1());
}

// The reverse of encode(). A bare number, a null or an object with an unknown tag gives no value,
// and one such item inside a list or map rejects the whole container.
std::optional<QVariant> decode(const QJsonValue &json)
{
    if (json.isString())
        return QVariant(json.toString());
    if (json.isBool())
        return QVariant(json.toBool());
    if (json.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : json.toArray()) {
            const auto decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // A tagged value has exactly one member, so begin() below is both present and the only one.
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.begin().key();
    const QJsonValue inner = object.begin().value();
    if (tag == kInt && inner.isDouble())
        return QVariant(inner.toInteger());
    if (tag == kDouble && inner.isDouble())
        return QVariant(inner.toDouble());
    if (tag == kData && inner.isString())
        return QVariant(decodeStoredData(inner.toString()));
    if (tag == kDate && inner.isDouble())
        return QVariant(QDateTime::fromMSecsSinceEpoch(inner.toInteger()));
    if (tag == kDict && inner.isObject()) {
        QVariantMap map;
        const QJsonObject dict = inner.toObject();
        for (auto it = dict.begin(); it != dict.end(); ++it) {
            const auto decoded = decode(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// The value as a re-read of the file gives it, built without encoding it: data stays the
// same shared bytes. None for a value the file cannot hold.
std::optional<QVariant> canonical(const QVariant &value);

std::optional<QVariant> canonicalList(const QVariantList &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant &item : list) {
        auto converted = canonical(item);
        // As in encodeList(), one refused item refuses the list, so memory never holds a list that
        // the file cannot.
        if (!converted)
            return std::nullopt;
        out.append(std::move(*converted));
    }
    return QVariant(out);
}

std::optional<QVariant> canonical(const QVariant &value)
{
    // The types accepted here must stay in step with encode(): one accepted here but refused there
    // would live in memory and be missing from the file, because serialize() skips it.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // Every integer width becomes 64 bits, the type decode() gives: an int 5 and a short 5 are
        // stored alike.
        return QVariant(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime:
        // Going through milliseconds drops the time zone, just as a trip through the file does.
        return QVariant(QDateTime::fromMSecsSinceEpoch(value.toDateTime().toMSecsSinceEpoch()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        // A string list becomes a general list, which is the type array() looks for.
        return QVariant(list);
    }
    case QMetaType::QVariantList:
        return canonicalList(value.toList());
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto converted = canonical(it.value());
            if (!converted)
                return std::nullopt;
            out.insert(it.key(), std::move(*converted));
        }
        return QVariant(out);
    }
    default:
        // Kept unmade, so setting it does not cost the work. The maker must exist, because
        // encode() and value() call it without asking.
        if (value.typeId() == qMetaTypeId<UserDefaultsDeferredData>() &&
            value.value<UserDefaultsDeferredData>().make)
            return value;
        return std::nullopt;
    }
}

// The whole file for these values, as it has always been laid out.
QByteArray serialize(const QVariantMap &values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A value that cannot be encoded is left out alone; the other keys are still written.
        if (const auto encoded = encode(it.value()))
            object.insert(it.key(), *encoded);
    }
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), object}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt ||
           t == QMetaType::Long || t == QMetaType::Short;
}

QString domainPath(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QString::fromLatin1(AppConstants::bundleIdentifier) +
           QLatin1Char('/') + name + QStringLiteral(".json");
}

// A domain's file as read: its values when it was parsed whole.
struct FileRead {
    // The difference matters to load(): only a Damaged file is moved away, while an Unreadable one
    // stays in place, as its content was never seen.
    enum class Status {
        Missing,
        Unreadable,
        Damaged,
        Whole
    } status = Status::Missing;
    QVariantMap values;
};

FileRead readFile(const QString &path)
{
    FileRead read;
    QFile file(path);
    if (!file.exists())
        return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.status = FileRead::Status::Unreadable;
        return read;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Only an object under "values" is required, so the file without a version that suite()
    // creates counts as Whole.
    const QJsonValue values =
        doc.isObject() ? doc.object().value(QStringLiteral("values")) : QJsonValue();
    if (error.error != QJsonParseError::NoError || !values.isObject()) {
        read.status = FileRead::Status::Damaged;
        return read;
    }
    read.status = FileRead::Status::Whole;
    const QJsonObject object = values.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An entry that does not decode is skipped by itself, and the file still counts as Whole.
        if (const auto decoded = decode(it.value()))
            read.values.insert(it.key(), *decoded);
    }
    return read;
}

// The standard domain's file, read on a thread of its own while the start goes on; its
// opening takes the result.
struct AheadRead {
    QString path;
    FileRead result; // written by the thread, read once it has ended
    std::thread thread;
    ~AheadRead()
    {
        // Destroying a std::thread that is still joinable ends the program, so a read nobody took
        // is waited for. After takeAheadRead() the thread is already joined.
        if (thread.joinable())
            thread.join();
    }
};

std::unique_ptr<AheadRead> &aheadRead()
{
    static std::unique_ptr<AheadRead> read;
    return read;
}

// What the read ahead found, if it read this file; once.
std::optional<FileRead> takeAheadRead(const QString &path)
{
    std::unique_ptr<AheadRead> &ahead = aheadRead();
    // A read for another path is left in place for the domain it belongs to.
    if (!ahead || ahead->path != path)
        return std::nullopt;
    // Moved out of the shared slot first, so a second call finds nothing and reads the file
    // itself.
    const std::unique_ptr<AheadRead> taken = std::move(ahead);
    // The join makes the result complete and visible to this thread; before it, the reader may
    // still be writing there.
    taken->thread.join();
    return std::move(taken->result);
}

struct Registry {
    QMutex mutex;
    UserDefaults *standard = nullptr;
    QHash<QString, UserDefaults *> suites;
    // Names of suites whose file could not be created; they are not tried again until
    // resetForTesting().
    QSet<QString> unavailable;
    std::shared_ptr<FileWriter> writer;
};

Registry &registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<FileWriter> currentWriter(Registry &r)
{
    // A writer set for new domains comes first; without one the standard writer is used.
    return r.writer ? r.writer : FileWriter::standard();
}

// Settings files are written on one thread of their own, in the order of the changes: a
// write waits for the disk, and the main thread must not.
struct Writes {
    QMutex mutex;
    QWaitCondition idle;
    int outstanding = 0; // jobs queued or running
    QThreadPool pool;
};

Writes &writes()
{
    // Never destroyed: domains live to the end of the process, and are flushed before it.
    static Writes *w = [] {
        auto *created = new Writes;
        // A single thread runs the jobs in the order they were queued. whenWritten() depends on
        // this, and so does the order of writes to one file.
        created->pool.setMaxThreadCount(1);
        // Registered once, with the first use of the queue, so that writes still waiting at exit
        // reach the disk.
        std::atexit(UserDefaults::flushAll);
        return created;
    }();
    return *w;
}

} // namespace

// The latest values waiting for one domain's file, and how its last write went. The values
// are a shared copy of the domain's: they are encoded on the writing thread.
struct UserDefaults::WriteSlot {
    // Queued jobs share ownership of the slot, so it stays valid even if its domain is deleted.
    // This mutex guards the fields that change after construction: next, queued and lastWriteOk.
    QMutex mutex;
    QString path;
    std::shared_ptr<FileWriter> writer;
    std::optional<QVariantMap> next;
    // True from the queueing of a job until that job finds nothing in next, so a domain has at
    // most one write job at a time.
    bool queued = false;
    // Starts as true: a domain that has written nothing reports no failure.
    bool lastWriteOk = true;
};

void UserDefaults::flushAll()
{
    Writes &w = writes();
    QMutexLocker lock(&w.mutex);
    // Waits for the jobs of all domains, in a loop because a wait may end without cause. It must
    // not be called from a job on the writing thread: that job is itself counted and would wait
    // for its own end.
    while (w.outstanding > 0)
        w.idle.wait(&w.mutex);
}

void UserDefaults::flush()
{
    flushAll();
}

void UserDefaults::enqueueWrite(QVariantMap snapshot)
{
    {
        QMutexLocker lock(&m_slot->mutex);
        // Only the newest values need to reach the file: changes made while a write is under
        // way go out together in the next one.
        m_slot->next = std::move(snapshot);
        // The running job will pick up the new values. If changes B and C arrive while A is being
        // written, C replaces B and the file is written twice, not three times.
        if (m_slot->queued)
            return;
        m_slot->queued = true;
    }
    Writes &w = writes();
    {
        QMutexLocker lock(&w.mutex);
        // Counted before the job is handed over, so a flushAll() right after a change cannot find
        // zero and return early.
        ++w.outstanding;
    }
    // The slot is held by shared ownership, the domain only by a QPointer, as it may be gone by
    // the time a failure is reported.
    w.pool.start([slot = m_slot, self = QPointer<UserDefaults>(this)] {
        for (;;) {
            QVariantMap values;
            {
                QMutexLocker lock(&slot->mutex);
                if (!slot->next) {
                    // Cleared under the same lock that found next empty. A change arriving now
                    // either came before and was seen, or finds queued false and starts a new job;
                    // none is lost in between.
                    slot->queued = false;
                    break;
                }
                values = std::move(*slot->next);
                slot->next.reset();
            }
            // Encoding and writing happen with no lock held, so a setter does not wait for the
            // disk.
            const bool ok = slot->writer->writeFile(slot->path, serialize(values));
            if (!ok)
                qCInfo(lcPlatform,
                       "UserDefaults: %s could not be written; the file is kept as it "
                       "was and the values stay in memory",
                       qPrintable(slot->path));
            bool startsStreak = false;
            {
                QMutexLocker lock(&slot->mutex);
                // Only the first failure of a row is reported. The outcomes failed, failed,
                // written, failed give a signal for the first and the last.
                startsStreak = !ok && slot->lastWriteOk;
                slot->lastWriteOk = ok;
            }
            if (QCoreApplication *app = QCoreApplication::instance(); app && startsStreak) {
                const QString file = QDir::toNativeSeparators(slot->path);
                // Posted to the application's thread, where the domain is checked again before the
                // signal is sent. Without an application object nothing is reported.
                QMetaObject::invokeMethod(
                    app,
                    [self, file] {
                        if (self)
                            emit self->writeFailed(file);
                    },
                    Qt::QueuedConnection);
            }
        }
        Writes &all = writes();
        QMutexLocker lock(&all.mutex);
        // Counted down as the job's last step, after its values are written and any report is
        // posted. Waking under the mutex means that a waiter cannot miss it.
        if (--all.outstanding == 0)
            all.idle.wakeAll();
    });
}

UserDefaults::UserDefaults(const QString &filePath, std::shared_ptr<FileWriter> writer,
                           QObject *parent)
    : QObject(parent), m_path(filePath), m_slot(std::make_shared<WriteSlot>())
{
    m_slot->path = m_path;
    m_slot->writer = writer ? std::move(writer) : FileWriter::standard();
    // Comes last, as it needs the path and replaces the still empty values.
    load();
}

UserDefaults::~UserDefaults()
{
    // Waits until the last changes were written or have failed. The wait covers the other domains'
    // jobs as well.
    flush();
}

UserDefaults &UserDefaults::standard()
{
    Registry &r = registry();
    // Held while the domain is opened, so two threads asking at once get the same object and the
    // file is read once.
    QMutexLocker lock(&r.mutex);
    if (!r.standard)
        r.standard = new UserDefaults(
            domainPath(QString::fromLatin1(AppConstants::bundleIdentifier)), currentWriter(r));
    return *r.standard;
}

void UserDefaults::readStandardAhead()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Nothing to do once the domain is open or a read is already waiting to be taken.
    if (r.standard || aheadRead())
        return;
    auto ahead = std::make_unique<AheadRead>();
    ahead->path = domainPath(QString::fromLatin1(AppConstants::bundleIdentifier));
    // The thread gets the address of the heap object, which stays the same when the owning pointer
    // moves into the shared slot below.
    AheadRead *raw = ahead.get();
    // Qt takes the first thread that asks for its thread data as the program's main thread:
    // ask from here, before the reader's file does.
    QThread::currentThread();
    ahead->thread = std::thread([raw] { raw->result = readFile(raw->path); });
    aheadRead() = std::move(ahead);
}

UserDefaults *UserDefaults::suite(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A suite is opened once and then shared, so all users of a name see the same values.
    if (auto *existing = r.suites.value(name))
        return existing;
    if (r.unavailable.contains(name))
        return nullptr;
    const QString path = domainPath(name);
    const std::shared_ptr<FileWriter> writer = currentWriter(r);
    // A suite that cannot be created or written cannot be opened.
    if (!QFileInfo(path).isFile()) {
        const QByteArray empty =
            QJsonDocument(QJsonObject{{QStringLiteral("values"), QJsonObject()}})
                .toJson(QJsonDocument::Compact);
        // Written directly on the calling thread rather than queued, because the answer decides
        // whether the suite can be opened at all.
        if (!writer->writeFile(path, empty)) {
            r.unavailable.insert(name);
            return nullptr;
        }
    }
    auto *domain = new UserDefaults(path, writer);
    // The registry owns the domain from here on; callers get a pointer they must not delete.
    r.suites.insert(name, domain);
    return domain;
}

UserDefaults *UserDefaults::settingsSuiteIfAvailable()
{
    return suite(AppConstants::settingsSuiteName());
}

UserDefaults &UserDefaults::settingsSuite()
{
    // When the suite cannot be opened, settings go to the standard domain, so callers always get a
    // domain to work with.
    if (auto *s = settingsSuiteIfAvailable())
        return *s;
    return standard();
}

void UserDefaults::setWriterForNewDomains(std::shared_ptr<FileWriter> writer)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Domains already open keep the writer stored in their slot; a null writer returns new ones to
    // the standard writer.
    r.writer = std::move(writer);
}

void UserDefaults::resetForTesting()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Deleting a domain flushes its writes first. References and pointers handed out earlier are
    // invalid after this.
    delete r.standard;
    r.standard = nullptr;
    qDeleteAll(r.suites);
    r.suites.clear();
    r.unavailable.clear();
    r.writer.reset();
    // Waits for the reader's thread if its result was never taken.
    aheadRead().reset();
}

void UserDefaults::load()
{
    flushAll(); // another domain of the same file may have a write under way
    // Nothing writes this file before its domain is open: what was read ahead stands.
    std::optional<FileRead> ahead = takeAheadRead(m_path);
    FileRead read = ahead ? std::move(*ahead) : readFile(m_path);
    switch (read.status) {
    case FileRead::Status::Missing:
        // Not an error: the domain starts empty, and its first change creates the file.
        return;
    case FileRead::Status::Unreadable:
        qCInfo(lcPlatform, "UserDefaults: cannot read %s; starting empty", qPrintable(m_path));
        return;
    case FileRead::Status::Damaged: {
        // Keep the damaged file for inspection and start empty.
        const QString aside =
            m_path + QStringLiteral(".damaged-") +
            Clock::system().nowUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        // QFile::rename() does not overwrite an existing file; the time down to the millisecond
        // gives each kept file a name of its own.
        QFile::rename(m_path, aside);
        qCInfo(lcPlatform, "UserDefaults: damaged settings file kept aside as %s",
               qPrintable(aside));
        return;
    }
    case FileRead::Status::Whole:
        m_values = std::move(read.values);
        return;
    }
}

void UserDefaults::persistLocked()
{
    // The caller must hold m_mutex. That way snapshots are queued in the order of the changes;
    // otherwise an older one could replace a newer one in the slot.
    enqueueWrite(m_values); // shared, not copied: the next change detaches
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant stored = m_values.value(key);
    if (stored.typeId() != qMetaTypeId<UserDefaultsDeferredData>())
        return stored;
    // Made once for the readers; the pending write keeps its own copy.
    const QVariant made(stored.value<UserDefaultsDeferredData>().make());
    // Changes only how the value is held, so it is neither saved nor signalled. Later reads return
    // these bytes without calling the maker again.
    m_values.insert(key, made);
    return made;
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        // Removing a key that is not there causes no write and no signal.
        if (!m_values.remove(key))
            return;
        persistLocked();
    }
    // Sent after the lock is released, so a directly connected listener can read or change this
    // domain without waiting on its own thread's lock.
    emit valueChanged(key);
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    // Keep one canonical form in memory, as a re-read would give it.
    auto stored = canonical(value);
    // A refused value leaves the stored one as it was, and nothing is written or signalled.
    if (!stored)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // There is no comparison with the old value: setting an equal one is written and signalled
        // too.
        m_values.insert(key, std::move(*stored));
        persistLocked();
    }
    emit valueChanged(key);
    return true;
}

bool UserDefaults::setValues(const QVariantMap &values)
{
    QVariantMap stored;
    for (auto it = values.begin(); it != values.end(); ++it) {
        auto converted = canonical(it.value());
        // All values are converted before the first is stored, so one refused value leaves the
        // domain unchanged.
        if (!converted)
            return false;
        stored.insert(it.key(), std::move(*converted));
    }
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_values.insert(it.key(), it.value());
        // One snapshot carries the whole set, so the file never shows only a part of it.
        persistLocked();
    }
    // Signals follow once all values are in, so a listener to the first key already reads the new
    // values of the others.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        emit valueChanged(it.key());
    return true;
}

bool UserDefaults::holdDataAsDeferred(const QString &key, const UserDefaultsDeferredData &remake)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.find(key);
    // Only plain bytes can be exchanged for their maker. Nothing is written or signalled, so the
    // maker has to give the same bytes as those held now.
    if (it == m_values.end() || it->typeId() != QMetaType::QByteArray || !remake.make)
        return false;
    *it = QVariant::fromValue(remake);
    return true;
}

void UserDefaults::whenWritten(QObject *context, std::function<void(bool written)> done)
{
    Writes &w = writes();
    {
        QMutexLocker lock(&w.mutex);
        ++w.outstanding;
    }
    // The writing thread is one and takes its jobs in order: this runs after the write that
    // carries the changes so far.
    w.pool.start([slot = m_slot, target = QPointer<QObject>(context), done = std::move(done)] {
        bool written = false;
        {
            QMutexLocker lock(&slot->mutex);
            // This is the outcome of the domain's latest write, or true when it has written
            // nothing yet.
            written = slot->lastWriteOk;
        }
        // Whether the context still lives is asked on the main thread, where it dies.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [target, done, written] {
                    // A context that is null or deleted by now drops the callback without calling
                    // it.
                    if (target)
                        done(written);
                },
                Qt::QueuedConnection);
        Writes &all = writes();
        QMutexLocker lock(&all.mutex);
        // Counted down once the callback is posted, not once it has run: after flushAll() the
        // answer may still be waiting in the event loop.
        if (--all.outstanding == 0)
            all.idle.wakeAll();
    });
}

bool UserDefaults::lastWriteSucceeded() const
{
    // Waiting first makes the answer cover every change queued before this call.
    flushAll();
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->lastWriteOk;
}

QString UserDefaults::string(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    // The getters compare the stored type and do not convert: the text "5" read with integer()
    // gives the fallback, and so does a number read with string().
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

bool UserDefaults::boolean(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

qint64 UserDefaults::integer(const QString &key, qint64 fallback) const
{
    const QVariant v = value(key);
    return isInteger(v) ? v.toLongLong() : fallback;
}

double UserDefaults::number(const QString &key, double fallback) const
{
    const QVariant v = value(key);
    // Integers are accepted here, so a stored 3 reads as 3.0. The reverse does not hold: integer()
    // gives the fallback for a stored 3.0.
    if (v.typeId() == QMetaType::Double || isInteger(v))
        return v.toDouble();
    return fallback;
}

QByteArray UserDefaults::data(const QString &key, const QByteArray &fallback) const
{
    const QVariant v = value(key);
    // Deferred data qualifies as well, since value() has already turned it into bytes.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : fallback;
}

QDateTime UserDefaults::date(const QString &key, const QDateTime &fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : fallback;
}

QVariantList UserDefaults::array(const QString &key, const QVariantList &fallback) const
{
    const QVariant v = value(key);
    // String lists are found here too, as they were stored as general lists.
    return v.typeId() == QMetaType::QVariantList ? v.toList() : fallback;
}

QVariantMap UserDefaults::dictionary(const QString &key, const QVariantMap &fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : fallback;
}
