#include "tests/support/links.h"

#include <QDir>

#include <windows.h>

#include <string>

bool makeSymbolicLink(const QString &, const QString &)
{
    // Making one needs a privilege or developer mode, and Wine makes them its own way: the
    // cases through symbolic links are tried on POSIX systems.
    return false;
}

bool makeHardLink(const QString &target, const QString &link)
{
    const std::wstring t = QDir::toNativeSeparators(target).toStdWString();
    const std::wstring l = QDir::toNativeSeparators(link).toStdWString();
    return ::CreateHardLinkW(l.c_str(), t.c_str(), nullptr) != 0;
}
