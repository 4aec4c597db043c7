/*
 * Collects a download in a temporary file and renames it onto the target at the end. Calls go
 * open(), write() for each piece, close() for a check through path(), then putInPlace() or
 * discard(). A failure stays in m_error, which refuses later writes and keeps close() and
 * putInPlace() from succeeding.
 */
#include "DownloadFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {
const QString namePrefix = QStringLiteral(".download-");
}

DownloadFile::DownloadFile(QString target) : m_target(std::move(target)) {}

DownloadFile::~DownloadFile() = default;

bool DownloadFile::open()
{
    const QString folder = QFileInfo(m_target).absolutePath();
    QDir().mkpath(folder);
    // The file sits in the target's own folder because rename(2) cannot move a file across file
    // systems.
    m_file = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/') + namePrefix +
                                              QStringLiteral("XXXXXX"));
    m_size = 0;
    if (m_file->open())
        return true;
    m_error = m_file->errorString();
    m_file.reset();
    return false;
}

bool DownloadFile::write(const QByteArray &data)
{
    // After a failed write the file misses a part: nothing more makes it whole.
    if (!m_error.isEmpty())
        return false;
    if (!m_file || !m_file->isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    const qint64 written = m_file->write(data);
    // A short write counts what was taken: 60 of 100 bytes adds 60 and then fails. Empty data
    // succeeds.
    if (written > 0)
        m_size += written;
    if (written == data.size())
        return true;
    m_error = m_file->errorString();
    return false;
}

qint64 DownloadFile::size() const
{
    return m_size;
}

QString DownloadFile::errorString() const
{
    return m_error;
}

bool DownloadFile::close()
{
    if (m_file && m_file->isOpen()) {
        // Closing forgets an earlier failed write: every failure is kept in m_error.
        if (!m_file->flush() && m_error.isEmpty())
            m_error = m_file->errorString();
        m_file->close();
        if (m_file->error() != QFileDevice::NoError && m_error.isEmpty())
            m_error = m_file->errorString();
    }
    // m_file is null after a failed open(), discard() or a finished putInPlace(), so the answer is
    // then false.
    return m_file && m_error.isEmpty();
}

QString DownloadFile::path() const
{
    return m_file ? m_file->fileName() : QString();
}

bool DownloadFile::putInPlace()
{
    if (!close())
        return false;
    // rename(2) replaces the target in one step; QFile::rename would not replace it.
    if (std::rename(QFile::encodeName(m_file->fileName()).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = QStringLiteral("the file could not be renamed to %1").arg(m_target);
        return false;
    }
    // The temporary name is gone after the rename, so nothing is left for the file object to
    // remove.
    m_file->setAutoRemove(false);
    m_file.reset();
    return true;
}

void DownloadFile::discard()
{
    m_file.reset();
}

void DownloadFile::removeLeftovers(const QString &folder)
{
    // The names start with a dot, so QDir::Hidden is needed. A running download's file matches
    // too: call this before downloads start in folder.
    const QFileInfoList leftovers = QDir(folder).entryInfoList(
        {namePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &leftover : leftovers)
        QFile::remove(leftover.absoluteFilePath());
}
