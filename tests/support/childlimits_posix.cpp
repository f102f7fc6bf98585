#include "tests/support/childlimits.h"

#include <QProcess>

#include <sys/resource.h>

#include <csignal>

bool limitFileSize(QProcess &child, qint64 bytes)
{
    child.setChildProcessModifier([bytes] {
        const struct rlimit limit {rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // As a shell starts a program: the signal the limit raises has its default action (the
        // test process may have changed it, and an ignored signal stays ignored across exec).
        std::signal(SIGXFSZ, SIG_DFL);
    });
    return true;
}
