/*
 * Makes symbolic and hard links through the POSIX calls, with both paths put through
 * QFile::encodeName; each returns true only when its call returns 0.
 */
#include "tests/support/links.h"

#include <QFile>

#include <unistd.h>

bool makeSymbolicLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeHardLink(const QString &target, const QString &link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}
