#include "core/system.h"

#include "core/systemtext.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace os {

bool Handle::close()
{
    const Native h = std::exchange(m_h, kNone);
    return h == kNone || ::CloseHandle(reinterpret_cast<HANDLE>(h));
}

bool createForWriting(QFile &file, const QString &path, QString *reason)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = trimmedSystemText(file.errorString());
        return false;
    }
    return true;
}

bool restrictToOwner(QFile &, const QString &path, QString *reason)
{
    // A protected access list of one entry: the user running the program, full control. What
    // the folder would hand down is not inherited.
    HANDLE token = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error = ::GetLastError();
    } else {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> buffer(size ? size : 1);
        if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            error = ::GetLastError();
        } else {
            EXPLICIT_ACCESS_W access{};
            access.grfAccessPermissions = GENERIC_ALL;
            access.grfAccessMode = SET_ACCESS;
            access.grfInheritance = NO_INHERITANCE;
            access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            access.Trustee.TrusteeType = TRUSTEE_IS_USER;
            access.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
            PACL acl = nullptr;
            error = ::SetEntriesInAclW(1, &access, nullptr, &acl);
            if (error == ERROR_SUCCESS) {
                std::wstring name = QDir::toNativeSeparators(path).toStdWString();
                error = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                nullptr, nullptr, acl, nullptr);
                ::LocalFree(acl);
            }
        }
        ::CloseHandle(token);
    }
    if (error != ERROR_SUCCESS) {
        *reason = trimmedSystemText(qt_error_string(int(error)));
        return false;
    }
    return true;
}

std::optional<std::pair<quint64, quint64>> fileIdentity(const QString &path)
{
    // Opened for no access at all, so that a file another program holds open is still asked.
    const Handle h(Handle::Native(::CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.valid() || !::GetFileInformationByHandle(reinterpret_cast<HANDLE>(h.get()), &info))
        return std::nullopt;
    return std::pair<quint64, quint64>(info.dwVolumeSerialNumber,
                                       (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

bool fileNamesIgnoreCase()
{
    return true;
}

QString perUserSettingsFolder()
{
    // The user's roaming application data, as Windows programs keep their settings.
    QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (appData.isEmpty() || QDir::isRelativePath(appData))
        appData = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return appData + QStringLiteral("/Miraven");
}

void attachParentConsole()
{
    // A windowed program has no console of its own: what it prints goes to the console it was
    // started from, when there is one.
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

QStringList windowFontFiles()
{
    // Windows' own Tahoma (which measures so as it is, unless something replaced it), then the
    // Wine font that Wine serves its Tahoma from, seen through Wine's drive of the Unix root.
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR", QStringLiteral("C:/Windows")));
    return {windows + QStringLiteral("/Fonts/tahoma.ttf"), QStringLiteral("Z:/usr/share/wine/fonts/tahoma.ttf")};
}

void writeErrorsAtFileSizeLimit()
{
    // Windows has no such limit or signal.
}

} // namespace os
