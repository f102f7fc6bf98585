#pragma once
// What this process holds, for leak checks; one file per system.

// Open handles of the system (descriptors, or Windows handles); -1 where it cannot be told.
int openHandleCount();
// Resident memory in KiB; 0 where it cannot be told.
long residentKiB();
