#pragma once
// Making links in tests, one file per system. False when the system (or Wine) cannot.

#include <QString>

bool makeSymbolicLink(const QString &target, const QString &link);
bool makeHardLink(const QString &target, const QString &link);
