/*
 * Encrypts text with the shared AESEncryption object and checks the Base64 result in two ways:
 * against answers stored as literals, and by decrypting it with a separate decrypt() built
 * directly on OpenSSL. The second way keeps a mistake in the code under test from cancelling
 * itself out. Input that cannot be encrypted must give std::nullopt, not partial output. The tests
 * share one encryptor per process, so they also cover its recovery after a failure and its use
 * from several threads.
 */
#include "MissingFeatureModules.h"
#include "TestEnvironment.h"

#include "backend/AESEncryption.h"

#include <QApplication>
#include <QtConcurrent>
#include <openssl/evp.h>

namespace {

// The protocol's key and IV, written out independently of the code under test.
const QByteArray keyHex = "707a6b353037322d2d2d2d7775662d363431392d6e69622d2d726f6a2d2d2d2d";
const QByteArray ivHex = "383336312d71656c2d2d6461762d3437";

// AES-256-CBC, PKCS#7; the reference for the known answers below.
QByteArray decrypt(const QByteArray &cipher)
{
    // EVP_DecryptInit_ex gets bare pointers and no lengths: it reads 32 key bytes and 16 IV bytes,
    // so the hex texts must keep 64 and 32 digits.
    const QByteArray key = QByteArray::fromHex(keyHex);
    const QByteArray iv = QByteArray::fromHex(ivHex);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    // OpenSSL may write up to one block more than it is given, hence the 16 spare bytes.
    QByteArray plain(cipher.size() + 16, '\0');
    int written = 0;
    int last = 0;
    // The calls must run in this order, and && stops at the first failure. The final call checks
    // the padding, so a wrong key or a damaged last block normally shows up there.
    const bool ok =
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) == 1 &&
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(plain.data()), &written,
                          reinterpret_cast<const unsigned char *>(cipher.constData()),
                          int(cipher.size())) == 1 &&
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char *>(plain.data()) + written,
                            &last) == 1;
    // Freed before the result is looked at, so that both returns release it.
    EVP_CIPHER_CTX_free(context);
    // This text equals none of the inputs, so a failed decryption shows up as a readable mismatch
    // in the caller's QCOMPARE.
    if (!ok)
        return "<decrypt failed>";
    // For 17 bytes of text the cipher has 32 and the buffer 48; the update writes 16, the final
    // call 1, and the rest is cut off.
    plain.truncate(written + last);
    return plain;
}

} // namespace

class TestAESEncryption : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row.
    void init() { TestSupport::failOnAnyWarning(); }

    void knownAnswers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Padding always adds 1 to 16 bytes, so the size is (n / 16 + 1) * 16 for n UTF-8 bytes:
        // 15 gives 16, but 16 gives 32.
        QTest::addColumn<int>("cipherBytes");
        // Made once with: printf '%s' INPUT | openssl enc -aes-256-cbc -K <key> -iv <iv>
        //                 -nosalt -base64 -A
        QTest::newRow("empty: one block of padding")
            << QString() << "gpJ3wQPARgcbCCeZ4mX5Rw==" << 16;
        QTest::newRow("15 bytes") << "abcdefghijklmno"
                                  << "p4v2XOssuztiAVoFxn+1pw==" << 16;
        QTest::newRow("16 bytes: a full padding block")
            << "abcdefghijklmnop"
            << "97v2Tw8CtUkyEPb/SP07M43mJKNKw3Yj+gA2jNw6XJA=" << 32;
        QTest::newRow("17 bytes") << "abcdefghijklmnopq"
                                  << "97v2Tw8CtUkyEPb/SP07M5XyUgHUsqykRmek+f+9eFI=" << 32;
        QTest::newRow("10 two-byte characters count as 20 bytes")
            << QStringLiteral("\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00f1\u00e7\u00e9")
            << "3BYjdgNJyvKQhxxpE0KODNedLvTF1FPlGlOcwhrdBRE=" << 32;
        QTest::newRow("json") << "{\"model\":\"dudava-sonnet-4-6\"}"
                              << "477ot6JuB/uRJ8zQbxfvcCppTqrUbozDvc4WJqzZ4ok=" << 32;
    }

    void knownAnswers()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(int, cipherBytes);
        const std::optional<QString> result = AESEncryption::shared().encrypt(input);
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
        QCOMPARE(AESEncryption::shared().encrypt(input), result); // same text, same output
        // The cipher size is checked on the decoded bytes, since Base64 makes the text longer: 16
        // bytes become 24 characters.
        const QByteArray cipher = QByteArray::fromBase64(result->toLatin1());
        QCOMPARE(cipher.size(), cipherBytes);
        QCOMPARE(decrypt(cipher), input.toUtf8());
    }

    void longInputRoundTrips()
    {
        // Several megabytes go through the cipher in chunks; the chunks must chain.
        QString input;
        // The bound counts UTF-16 units; each accented letter takes two bytes in UTF-8, so the
        // encrypted text is longer still. The running number keeps the text from repeating, so
        // lost or swapped chunks would show.
        for (int i = 0; input.size() < 3 * 1024 * 1024 + 5; ++i)
            input += QString::number(i) + QStringLiteral("\u00e9 ");
        const std::optional<QString> result = AESEncryption::shared().encrypt(input);
        QVERIFY(result.has_value());
        QCOMPARE(decrypt(QByteArray::fromBase64(result->toLatin1())), input.toUtf8());
    }

    void textThatIsNotValidUtf16IsRefused()
    {
        // A lone surrogate has no UTF-8 form; sending a substitute would alter the request.
        const QString broken = QStringLiteral("ab") + QChar(0xd800) + QStringLiteral("cd");
        QCOMPARE(AESEncryption::shared().encrypt(broken), std::nullopt);
    }

    // Without its library nothing is sent, rather than a body the backend cannot read.
    void nothingIsEncryptedWithoutTheCryptoLibrary()
    {
        {
            // The inner block ends this object's life before the last check, which expects the
            // same shared encryptor to work again. A failed attempt must therefore not be
            // remembered.
            TestSupport::MissingFeatureModules missing({QStringLiteral("lanternfox-crypto")});
            QCOMPARE(AESEncryption::shared().encrypt(QStringLiteral("abc")), std::nullopt);
        }
        QVERIFY(AESEncryption::shared().encrypt(QStringLiteral("abc")).has_value());
    }

    void encryptsFromManyThreadsAtOnce()
    {
        // The text of the "17 bytes" row above, so the answer expected from every thread is
        // already known.
        const QList<QString> inputs(200, QStringLiteral("abcdefghijklmnopq"));
        // Blocks until all 200 results are in and keeps their order. The comparisons come
        // afterwards in the test's own thread, because QCOMPARE leaves only the function it stands
        // in, which in the lambda would not end the test.
        const QList<std::optional<QString>> results = QtConcurrent::blockingMapped(
            inputs, [](const QString &text) { return AESEncryption::shared().encrypt(text); });
        for (const std::optional<QString> &result : results)
            QCOMPARE(result,
                     std::optional<QString>("97v2Tw8CtUkyEPb/SP07M5XyUgHUsqykRmek+f+9eFI="));
    }
};

LANTERNFOX_TEST_MAIN(TestAESEncryption)
#include "tst_AESEncryption.moc"
