#include "core/system.h"

#include <QDir>
#include <QFileInfo>

namespace os {
namespace {

// Where a name would be made: its folder as the system reaches it, and its last name.
QString placeOf(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + u'/' + info.fileName();
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    const auto ia = fileIdentity(a), ib = fileIdentity(b);
    if (ia && ib)
        return *ia == *ib;
    if (ia || ib)
        return false; // one is there, the other is not
    return QString::compare(placeOf(a), placeOf(b),
                            fileNamesIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

} // namespace os
