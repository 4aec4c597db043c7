#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

// The file a download is written into until it is whole: a hidden file beside its target
// (".download-" and a random tail, so downloads never share one), renamed onto the target only
// once the download is whole and checked, and removed when it is given up or this object goes
// first. So no half-written file or error page is ever taken for the target. The leftovers of
// a killed run go with removeLeftovers().
class DownloadFile {
public:
    explicit DownloadFile(QString target);
    ~DownloadFile();
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    // Creates the file in the target's folder (made when missing); false when it cannot be,
    // errorString() says why.
    bool open();
    // Appends data; false once the file cannot take it, errorString() says why.
    bool write(const QByteArray &data);
    // What was written so far.
    qint64 size() const;
    QString errorString() const;
    // Closes the file, so that it can be read whole (a check before it is put in place); false
    // when what was written did not all reach the disk.
    bool close();
    // The file while it is written and checked.
    QString path() const;
    QString target() const { return m_target; }
    // Renames the closed file onto the target, replacing a file there in one step; false
    // leaves the target as it was and the file to go with this object.
    bool putInPlace();
    // Removes the file now, not when this object goes.
    void discard();

    // Removes what downloads of a killed run left in folder.
    static void removeLeftovers(const QString &folder);

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_size = 0;
    QString m_error;
};
