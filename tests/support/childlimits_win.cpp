/*
 * Returns false for any child and size, so callers skip file-size limit cases.
 */
#include "tests/support/childlimits.h"

bool limitFileSize(QProcess &, qint64)
{
    return false;
}
