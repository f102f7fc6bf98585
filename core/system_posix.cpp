#include "core/system.h"

#include "core/pathwalk.h"
#include "core/systemtext.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace os {

bool Handle::close()
{
    const Native h = std::exchange(m_h, kNone);
    return h == kNone || ::close(int(h)) == 0;
}

bool createForWriting(QFile &file, const QString &path, QString *reason)
{
    writeErrorsAtFileSizeLimit();
    // Reached without following a link another user planted: the program may run with
    // privileges, and the file is emptied.
    bool refusedLink = false;
    const int fd = pathwalk::createForWriting(QFile::encodeName(path), &refusedLink);
    if (fd < 0) {
        *reason = trimmedSystemText(qt_error_string(errno));
        if (refusedLink)
            *reason += QStringLiteral(" (a symbolic link of another user on its way is not followed)");
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = trimmedSystemText(file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

bool restrictToOwner(QFile &file, const QString &, QString *reason)
{
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        *reason = trimmedSystemText(qt_error_string(errno));
        return false;
    }
    return true;
}

std::optional<std::pair<quint64, quint64>> fileIdentity(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino));
}

bool fileNamesIgnoreCase()
{
    return false;
}

QString perUserSettingsFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) // a relative one is to be ignored
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/miraven");
}

void attachParentConsole()
{
    // A program started from a terminal prints there already.
}

QStringList windowFontFiles()
{
    return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/wine/tahoma.ttf")};
}

void writeErrorsAtFileSizeLimit()
{
    // SIGXFSZ would end the program; ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace os
