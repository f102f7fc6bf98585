#pragma once
// What the tests need that differs by system, in one place: one file per system
// (testsystem_posix.cpp, testsystem_win.cpp). Tests ask these instead of testing which system
// they run on; a case a system cannot show is skipped there with the reason.

#include <QString>
#include <QtGlobal>

#include <optional>

class QProcess;

namespace testsystem {

// Sockets. Makes a connected socket end with a reset (RST) when it is closed, instead of an
// orderly shutdown: how a peer that crashes or aborts looks from the other side.
void setResetOnClose(qintptr socket);
// Whether a reset by the peer shows here as what it is. Wine reports it as an orderly close
// (recv answers 0, FD_CLOSE carries no error), so the cases of a peer that resets cannot be
// told apart under Wine and are tried on Linux (and real Windows) only.
bool resetsAreReported();

// Links; false when the system (or Wine) cannot make one here.
bool makeSymbolicLink(const QString &target, const QString &link);
bool makeHardLink(const QString &target, const QString &link);
// Gives a symbolic link to another owner (the test runs as the administrator); false where
// that cannot be done.
bool giveLinkTo(const QString &link, uint owner);

// The child may not make a file larger than bytes, and meets that limit as a program started
// from a shell does; false where the system has no such limit.
bool limitFileSize(QProcess &child, qint64 bytes);
// The same for this process, until the returned restore is called; false where there is none.
bool limitOwnFileSize(qint64 bytes);
void restoreOwnFileSize();

// A device every write to fails on as on a full disk; empty where there is none.
QString alwaysFullDevice();

// What this process holds, for leak checks: open handles of the system (descriptors, or
// Windows handles), -1 where it cannot be told; resident memory in KiB, 0 where it cannot.
int openHandleCount();
long residentKiB();

// The system's own words for a missing folder on a path, and for a folder where a file was
// expected to be made (empty: the system's words vary).
QString missingFolderText();
QString folderInPlaceText();

// The variable that places the per-user settings, and the folder under it that holds them.
const char *perUserVariable();
QString perUserFolder();
// Where the per-user settings go under the home folder when the variable is not set.
QString perUserDefaultUnderHome();

// Whether nobody but the file's owner may read it: no group or other permission bits; on
// Windows a protected access list of one entry. std::nullopt where the system cannot tell:
// under Wine the access list read back is not the one the program set (it reports success), so
// the case is tried on Linux and real Windows.
std::optional<bool> onlyOwnerMayRead(const QString &path);

// Whether the build machine's own tools (tshark, setpriv) can be run from the tests.
bool buildMachineToolsRun();

} // namespace testsystem

#define SKIP_UNLESS_RESETS_ARE_REPORTED()                                                          \
    do {                                                                                           \
        if (!testsystem::resetsAreReported())                                                      \
            QSKIP("Wine reports a reset by the peer as an orderly close; tried on Linux");         \
    } while (false)
