// TLS connections of the main window: the status lines of a session, the question whether to
// trust a certificate the system does not vouch for, and the fingerprints trusted so far, kept
// per host and port in the settings file's TLS section.

#include "terminal/fmain.h"

#include "core/codepage.h"
#include "core/guard.h"
#include "core/oneline.h"
#include "terminal/settings.h"
#include "terminal/strtoint.h"
#include "ui/glyphbutton.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The settings key of a connection: the host as typed after the scheme, and the port; an IPv6
// address in brackets so that its port stands apart.
QByteArray trustKey(const QByteArray &host, int port)
{
    const net::TlsTarget target = net::tlsTarget(host);
    QByteArray name = target.host;
    if (name.contains(':') && !name.startsWith('['))
        name = '[' + name + ']';
    return name + ':' + QByteArray::number(port & 0xFFFF);
}

} // namespace

net::TlsOptions TfMain::TlsOptions() const
{
    const QDir folder = QFileInfo(settings::settingsFilePath()).absoluteDir();
    const auto file = [&](const QString &given, const char *key) {
        if (!given.isEmpty())
            return given;
        const QString stored = cp1254::toUnicode(ayarOkuYazmadan("TLS", key));
        return stored.isEmpty() ? stored : QDir::cleanPath(folder.absoluteFilePath(stored));
    };
    return {file(m_tlsCommandLine.caFile, "ca"), file(m_tlsCommandLine.certFile, "cert"),
            file(m_tlsCommandLine.keyFile, "key")};
}

void TfMain::CS1Tls(TCustomSocket *, TlsNotice Notice, const net::TlsSession &Session)
{
    switch (Notice) {
    case TlsNotice::Handshake:
        // The handshake may wait on a peer that says nothing: it can be ended from here.
        btnkes->setEnabled(true);
        break;
    case TlsNotice::Agreed: {
        const net::TlsCertificate cert = Session.peerCertificate();
        statusLine(cp1254::fromUnicode(oneLine(Session.agreed() + QStringLiteral("; ") + cert.subject +
                                               QStringLiteral("; SHA-256 ") + cert.fingerprint())));
        break;
    }
    case TlsNotice::Failed:
        statusLine(cp1254::fromUnicode(QStringLiteral("TLS Hatası: ") + oneLine(Session.error())));
        break;
    }
}

bool TfMain::CS1TlsTrust(TCustomSocket *, const net::TlsSession &Session)
{
    const net::TlsCertificate cert = Session.peerCertificate();
    const QByteArray key = trustKey(CS1.Host(), CS1.Port());
    const QByteArray stored = ayarOkuYazmadan("TLS", key);
    const QByteArray fingerprint = cert.fingerprint().toLatin1();
    if (!stored.isEmpty() && stored.compare(fingerprint, Qt::CaseInsensitive) == 0)
        return true; // trusted before: silent

    QString message;
    if (!stored.isEmpty())
        message += QStringLiteral("DİKKAT: Bu sunucunun sertifikası, güvenildiği zamandan beri DEĞİŞTİ.\n\n");
    message += QStringLiteral("Sunucunun sertifikası doğrulanamadı: %1\n\n").arg(oneLine(Session.verifyError()));
    message += QStringLiteral("Konu: %1\nVeren: %2\nGeçerlilik: %3 – %4\nSHA-256: %5\n")
                   .arg(oneLine(cert.subject), oneLine(cert.issuer), cert.notBefore, cert.notAfter, cert.fingerprint());
    if (!stored.isEmpty())
        message += QStringLiteral("Güvenilen SHA-256: %1\n").arg(oneLine(QString::fromLatin1(stored)));
    message += QStringLiteral("\nBu sertifikaya %1 için güvenilsin mi?").arg(cp1254::toUnicode(key));
    if (!AskYesNo(message))
        return false;
    // Trusted for this connection even when the settings file cannot keep it (said in a box).
    try {
        ayarYaz("TLS", key, fingerprint);
    } catch (const std::exception &e) {
        guard::report(e);
    }
    return true;
}
