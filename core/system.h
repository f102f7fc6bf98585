#pragma once
// What differs between the systems the program runs on, other than sockets: files (a handle
// that closes itself, making a file a run writes, telling whether two names reach one file),
// where a user's settings live, the console a windowed program was started from, the places of
// the window font's files, and how a process meets its file-size limit. One definition of each
// per system (system_posix.cpp, system_win.cpp); nothing else in the program asks which system
// it is on. Replacing a whole file safely is filereplace.h; walking a path without following
// another user's links is pathwalk.h (POSIX).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

class QFile;

namespace os {

// A file handle of the system (a descriptor, or a Windows HANDLE) that closes itself. Both
// systems mark "no handle" with -1.
class Handle {
public:
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    explicit Handle(Native h = kNone) : m_h(h) {}
    Handle(Handle &&o) noexcept : m_h(std::exchange(o.m_h, kNone)) {}
    Handle &operator=(Handle &&o) noexcept
    {
        std::swap(m_h, o.m_h);
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }

    Native get() const { return m_h; }
    bool valid() const { return m_h != kNone; }
    // Closes now, reporting whether the close succeeded (a late write error shows here).
    bool close();

private:
    Native m_h;
};

// Opens file for writing at path, created anew (an existing file is emptied); false with the
// system's reason in *reason. On POSIX the path is reached without following a link another
// user planted, and from then on the file-size limit is a write error for the whole process
// (writeErrorsAtFileSizeLimit): such a file may grow without bound.
bool createForWriting(QFile &file, const QString &path, QString *reason);

// Makes a file created by createForWriting (file, at path) readable and writable by its owner
// alone, from now on; false with the system's reason. For files that come to hold secrets.
bool restrictToOwner(QFile &file, const QString &path, QString *reason);

// Whether two names reach one file: the same file by two spellings, through a link, or as two
// hard links of it. Names that do not exist yet are compared by where they would be made.
bool sameFile(const QString &a, const QString &b);

// What identifies an existing file on this system (device or volume, and file number).
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString &path);
// Whether the system takes file names that differ only in letter case for one name.
bool fileNamesIgnoreCase();

// The folder of the per-user settings file, by the system's convention.
QString perUserSettingsFolder();

// A windowed program prints to the console it was started from, when there is one.
void attachParentConsole();

// Files that may hold the window font, in the order they are tried.
QStringList windowFontFiles();

// A file that grows past the process's file-size limit fails to write ("File too large")
// instead of ending the process. Idempotent.
void writeErrorsAtFileSizeLimit();

} // namespace os
