#pragma once
// Limits for a child process a test starts, one file per system.

#include <QtGlobal>

class QProcess;

// The child may not make a file larger than bytes, and meets that limit as a program started
// from a shell does; false where the system has no such limit.
bool limitFileSize(QProcess &child, qint64 bytes);
