#include "tests/support/testsystem.h"

#include <QDir>

#include <winsock2.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <psapi.h>

#include <string>

namespace testsystem {

void setResetOnClose(qintptr socket)
{
    linger l{1, 0};
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
}

bool resetsAreReported()
{
    // Wine's ntdll has a function of its own that Windows' has not (Wine is told apart this way
    // for the file access lists too).
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && ::GetProcAddress(ntdll, "wine_get_version"));
}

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

bool giveLinkTo(const QString &, uint)
{
    return false;
}

bool limitFileSize(QProcess &, qint64)
{
    return false;
}

bool limitOwnFileSize(qint64)
{
    return false;
}

void restoreOwnFileSize()
{
}

QString alwaysFullDevice()
{
    return {};
}

int openHandleCount()
{
    // A process always holds handles: none told (as under Wine) is not told at all.
    DWORD count = 0;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &count) || count == 0)
        return -1;
    return int(count);
}

long residentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return long(counters.WorkingSetSize / 1024);
}

QString missingFolderText()
{
    return QStringLiteral("Path not found");
}

QString folderInPlaceText()
{
    return {}; // Windows and Wine word it differently
}

const char *perUserVariable()
{
    return "APPDATA";
}

QString perUserFolder()
{
    return QStringLiteral("Miraven");
}

QString perUserDefaultUnderHome()
{
    return QStringLiteral("AppData/Roaming");
}

bool buildMachineToolsRun()
{
    return false; // a Windows build under Wine cannot start the build machine's programs
}

std::optional<bool> onlyOwnerMayRead(const QString &path)
{
    if (!resetsAreReported()) // Wine
        return std::nullopt;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool only = acl && acl->AceCount == 1 && ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                      (control & SE_DACL_PROTECTED);
    ::LocalFree(descriptor);
    return only;
}

} // namespace testsystem
