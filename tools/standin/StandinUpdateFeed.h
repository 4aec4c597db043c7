#pragma once

#include "StandinServer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

// The update feed under "/updates/": "appcast.xml" lists the releases, "<name>" serves a
// release archive, signed with Ed25519 by the module's key. By default the feed offers only
// the version this build carries; the environment variable STANDIN_OFFER_UPDATE=1 adds a
// newer release (for `make run`), packed as a release whose manifest names that version
// (from STANDIN_RELEASE_ARCHIVE's release when given). Tests add their own releases, swap the key
// for one made at test time and script faults.
class StandinUpdateFeed : public StandinModule {
    Q_OBJECT
public:
    enum class Fault {
        None,
        FeedNotFound,    // the feed answers 404
        MalformedFeed,   // the feed is not well-formed XML
        NoContentLength, // archives are streamed without a length
        TruncatedBody,   // archives announce their length and stop half-way
        SlowBody,        // archives send half and then wait for releaseSlowBodies()
        WrongSignature   // the feed names a signature of other bytes
    };

    static inline const QString feedPath = QStringLiteral("/updates/appcast.xml");
    static inline const QString namespaceUri =
        QStringLiteral("https://lanternfox.invalid/xml/appcast");

    void install(StandinServer &server) override;

    // Makes a fresh key pair, signs with its private half from now on; returns the public
    // half (32 raw bytes).
    QByteArray generateKeyPair();
    QByteArray publicKey() const;

    // Drops every release, then the feed lists only those added.
    void clearReleases();
    void addRelease(const QString &version, const QByteArray &archive,
                    bool informationOnly = false);
    void setFault(Fault fault) { m_fault = fault; }
    void releaseSlowBodies();
    int archiveRequestCount() const { return m_archiveRequests; }
    QByteArray feedXml() const;

private:
    struct Release {
        QString version;
        QString fileName;
        QByteArray archive;
        bool informationOnly = false;
    };

    void answerArchive(const Release &release, StandinHttpResponder *responder);
    QByteArray sign(const QByteArray &data) const;

    QUrl m_base;
    QByteArray m_privateKey; // 32 raw bytes
    QList<Release> m_releases;
    Fault m_fault = Fault::None;
    int m_archiveRequests = 0;
    QList<QPair<QPointer<StandinHttpResponder>, QByteArray>> m_slow;
};
