/*
 * These are the POSIX answers to the test system questions: socket options, links, file size
 * limits through setrlimit, counts read from /proc, and fixed texts and paths. limitOwnFileSize
 * saves the limit it replaces in g_saved and restoreOwnFileSize puts it back, so the two calls go
 * in pairs.
 */
#include "tests/support/testsystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace testsystem {

void setResetOnClose(qintptr socket)
{
    // Linger is on with zero seconds, so close() drops unsent data and sends a reset.
    linger l{1, 0};
    ::setsockopt(int(socket), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

bool resetsAreReported()
{
    return true;
}

bool makeSymbolicLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeHardLink(const QString &target, const QString &link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool giveLinkTo(const QString &link, uint owner)
{
    // Only root may give a file to another owner, and lchown changes the link itself rather than
    // its target.
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(link).constData(), owner, owner) == 0;
}

bool limitFileSize(QProcess &child, qint64 bytes)
{
    // The modifier runs in the child after fork and before exec, so only the child gets the limit.
    child.setChildProcessModifier([bytes] {
        // The soft and hard limits are both set, so the child cannot raise its limit again.
        const struct rlimit limit {rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // As a shell starts a program: the signal the limit raises has its default action (the
        // test process may have changed it, and an ignored signal stays ignored across exec).
        std::signal(SIGXFSZ, SIG_DFL);
    });
    return true;
}

namespace {
// Holds the limit as it stood before limitOwnFileSize, and restoreOwnFileSize reads it back.
struct rlimit g_saved {};
}

bool limitOwnFileSize(qint64 bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &g_saved) != 0)
        return false;
    struct rlimit limit = g_saved;
    // Only the soft limit is lowered; keeping the hard limit lets restoreOwnFileSize raise it
    // again.
    limit.rlim_cur = rlim_t(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void restoreOwnFileSize()
{
    ::setrlimit(RLIMIT_FSIZE, &g_saved);
}

QString alwaysFullDevice()
{
    return QFile::exists(QStringLiteral("/dev/full")) ? QStringLiteral("/dev/full") : QString();
}

int openHandleCount()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        return -1;
    return int(fds.entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

QString missingFolderText()
{
    return QStringLiteral("No such file or directory");
}

QString folderInPlaceText()
{
    return QStringLiteral("Is a directory");
}

const char *perUserVariable()
{
    return "XDG_CONFIG_HOME";
}

QString perUserFolder()
{
    return QStringLiteral("miraven");
}

QString perUserDefaultUnderHome()
{
    return QStringLiteral(".config");
}

bool buildMachineToolsRun()
{
    return true;
}

std::optional<bool> onlyOwnerMayRead(const QString &path)
{
    struct stat st {};
    // A failed stat, or any group or other permission bit (077) that is set, answers false; this
    // build never answers std::nullopt.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) == 0;
}

} // namespace testsystem
