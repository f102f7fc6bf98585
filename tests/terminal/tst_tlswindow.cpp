// TLS connections as the window shows them: the status lines, the trust box and the
// fingerprints the settings file keeps, the files of the settings file's TLS section, and a
// handshake the user ends.
#include "tests/support/loopback.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"
#include "tests/support/tlspeer.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Presses the button with this caption in a box.
ModalAnswerer::Action press(const QString &caption)
{
    return [caption](QWidget *box) {
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text().remove(u'&') == caption) {
                b->click();
                return;
            }
    };
}

} // namespace

class TestTlsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<tlstest::Pki> pki;
    TfMain &w() { return *f->window; }

    void connectTo(const QByteArray &host, quint16 port)
    {
        w().cmb1->SetText(host);
        w().cmb2->SetText(QByteArray::number(port));
        w().btnbaglan->click();
    }
    // The TLS section's lines of the settings file.
    QByteArray tlsSection() const
    {
        const QByteArray all = f->settingsFile();
        const qsizetype at = all.indexOf("[TLS]");
        return at < 0 ? QByteArray() : all.mid(at);
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        pki = std::make_unique<tlstest::Pki>(f->dir.path());
        f->open();
    }
    void cleanup()
    {
        QCOMPARE(f->exceptions, QStringList());
        f.reset();
    }

    // The CA named in the settings file, relative to its folder: connected without a box, and
    // the agreed line after the connected one.
    void trustedThroughTheSettingsFile()
    {
        f->writeSettings("[PORT]\r\ncmb1=127.0.0.1\r\n[TLS]\r\nca=ca.pem\r\n");
        tlstest::Server server({pki->serverCert, pki->serverKey, {}, 0, true, {}});
        ModalAnswerer boxes;
        connectTo("tls://localhost", server.port());
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QVERIFY(spinUntil([&] { return f->statusLines().size() == 3; }));
        const QStringList lines = f->statusLines();
        QCOMPARE(lines[0], QStringLiteral("tls://localhost Bağlanıyor..."));
        QCOMPARE(lines[1], QStringLiteral("tls://localhost Bağlanıldı."));
        QVERIFY2(QRegularExpression(QStringLiteral("^TLS 1\\.3, TLS_AES_256_GCM_SHA384; CN=localhost; SHA-256 "
                                                   "([0-9A-F]{2}:){31}[0-9A-F]{2}$"))
                     .match(lines[2])
                     .hasMatch(),
                 qPrintable(lines[2]));
        QCOMPARE(boxes.seen(), 0);
        QCOMPARE(tlsSection(), QByteArray("[TLS]\r\nca=ca.pem\r\n")); // nothing stored
        w().btnkes->click();
        QVERIFY(f->notConnected());
        QCOMPARE(f->statusLines().last(), QStringLiteral("tls://localhost Bağlantı Kesildi."));
    }

    // Yes stores the fingerprint and later connects are silent; a changed certificate asks
    // again and says so; No ends the connect with the reason.
    void theTrustBox()
    {
        f->writeSettings("[PORT]\r\ncmb1=x\r\n\r\n; kept as it is\r\n[TLS]\r\n");
        tlstest::Server server({pki->selfSignedCert, pki->selfSignedKey, {}, 0, true, {}});
        const QByteArray key = "localhost:" + server.portText();
        ModalAnswerer boxes;
        boxes.then(press(QStringLiteral("Yes")));
        connectTo("TLS://localhost", server.port());
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QCOMPARE(boxes.seen(), 1);
        const QString box = boxes.texts.first();
        QVERIFY2(box.contains(QStringLiteral("doğrulanamadı: self-signed certificate")) &&
                     box.contains(QStringLiteral("Konu: CN=localhost")) &&
                     box.contains(QStringLiteral("Veren: CN=localhost")) && box.contains(QStringLiteral("Geçerlilik: ")) &&
                     box.contains(QStringLiteral(" için güvenilsin mi?")) && !box.contains(QStringLiteral("DEĞİŞTİ")),
                 qPrintable(box));
        const QByteArray stored = tlsSection();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[TLS\\]\r\n%1=([0-9A-F]{2}:){31}[0-9A-F]{2}\r\n$")
                                        .arg(QString::fromLatin1(key)))
                     .match(QString::fromLatin1(stored))
                     .hasMatch(),
                 stored.constData());
        QVERIFY(f->settingsFile().contains("; kept as it is\r\n"));
        w().btnkes->click();

        // The same host and port: silent. (The host keeps the spelling it was first given.)
        connectTo("tls://localhost", server.port());
        QVERIFY(spinUntil([&] { return f->connected(); }));
        QCOMPARE(boxes.seen(), 1);
        w().btnkes->click();

        // Another certificate where the stored one was: asked again, No.
        QByteArray settings = f->settingsFile();
        settings.replace(stored.mid(stored.indexOf('=') + 1, 95), QByteArray(95, 'A').replace(2, 1, ":"));
        f->writeSettings(settings);
        boxes.then(press(QStringLiteral("No")));
        connectTo("tls://localhost", server.port());
        QVERIFY(spinUntil([&] { return boxes.seen() == 2 && f->notConnected(); }));
        QCOMPARE(boxes.seen(), 2);
        QVERIFY2(boxes.texts.last().startsWith(QStringLiteral("DİKKAT: Bu sunucunun sertifikası")), qPrintable(boxes.texts.last()));
        const QStringList lines = f->statusLines();
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{"TLS Hatası: self-signed certificate", "TLS://localhost Bağlantı Kesildi."}));
        QVERIFY(f->notConnected());
    }

    void unusableFilesInTheSettingsFile()
    {
        f->writeSettings("[TLS]\r\ncert=client.pem\r\nkey=missing.key\r\n");
        tlstest::Server server({pki->serverCert, pki->serverKey, {}, 0, true, {}});
        connectTo("tls://localhost", server.port());
        QVERIFY(spinUntil([&] { return f->statusLines().size() == 3; }));
        const QStringList lines = f->statusLines();
        const QString missing = QDir::toNativeSeparators(QDir(f->dir.path()).filePath("missing.key"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("TLS Hatası: ") + missing + QStringLiteral(": ")), qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("tls://localhost Bağlantı Kesildi."));
        QVERIFY(f->notConnected());
    }

    // A peer that accepts and says nothing: "Bağlantı Kes" ends the handshake.
    void aHandshakeThatWaitsIsEndedByTheUser()
    {
        LoopbackServer silent;
        connectTo("tls://127.0.0.1", silent.port());
        QVERIFY(spinUntil([&] { return w().btnkes->isEnabled(); }));
        QVERIFY(w().btnbaglan->isEnabled()); // a connect still replaces the attempt
        QVERIFY(silent.waitForReceived(5));  // the client hello
        w().btnkes->click();
        QVERIFY(f->notConnected());
        QCOMPARE(f->statusLines(),
                 (QStringList{"tls://127.0.0.1 Bağlanıyor...", "tls://127.0.0.1 Bağlantı Kesildi."}));
    }
};

QTEST_MAIN(TestTlsWindow)
#include "tst_tlswindow.moc"
