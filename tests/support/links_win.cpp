#include "tests/support/links.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <string>

bool makeSymbolicLink(const QString &target, const QString &link)
{
    const DWORD flags = (QFileInfo(target).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                        0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */;
    const std::wstring t = QDir::toNativeSeparators(target).toStdWString();
    const std::wstring l = QDir::toNativeSeparators(link).toStdWString();
    return ::CreateSymbolicLinkW(l.c_str(), t.c_str(), flags) != 0;
}

bool makeHardLink(const QString &target, const QString &link)
{
    const std::wstring t = QDir::toNativeSeparators(target).toStdWString();
    const std::wstring l = QDir::toNativeSeparators(link).toStdWString();
    return ::CreateHardLinkW(l.c_str(), t.c_str(), nullptr) != 0;
}
