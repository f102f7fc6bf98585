#pragma once
// Reaching a file by its name without being led elsewhere by another user (POSIX systems).
//
// The path is walked one name at a time from the root (or the current folder); each folder is
// opened without following a link in its place. A symbolic link, in the file's name or in any
// folder on the way, is followed only when it belongs to the effective user or to the
// administrator (root), so a program run with privileges cannot be made to create, overwrite or
// truncate a file somewhere else by a link another user planted.

#include "core/system.h"

#include <QByteArray>

namespace pathwalk {

// A descriptor that closes itself: the system's handle seen as a descriptor.
class Fd : public os::Handle {
public:
    explicit Fd(int fd = -1) : os::Handle(fd) {}
    int get() const { return int(os::Handle::get()); }
};

// The folder that holds the file, open, and the file's name in it.
struct Place {
    Fd folder;
    QByteArray name;
};

// Walks path (in the system's file name encoding) to the folder of its last name; that name is
// not opened and need not exist. False, with errno set, when a folder on the way is missing,
// when the path names a folder, or when a link may not be followed (EACCES, and *refusedLink
// set when given).
bool locate(const QByteArray &path, Place *place, bool *refusedLink = nullptr);

// Creates the file at path anew for writing (an existing file is emptied), reached as locate()
// does; the last name itself is not followed when it is a link another user owns. A descriptor,
// or -1 with errno set.
int createForWriting(const QByteArray &path, bool *refusedLink = nullptr);

} // namespace pathwalk
