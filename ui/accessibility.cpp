#include "ui/accessibility.h"

#include "ui/containers.h"
#include "ui/pane.h"
#include "ui/paneaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace accessibility {
namespace {

// Our containers have no meta-object of their own, so Qt asks for them as "QWidget".
QAccessibleInterface *interfaceFor(const QString &, QObject *object)
{
    if (auto *group = dynamic_cast<TGroupBox *>(object))
        return new QAccessibleWidget(group, QAccessible::Grouping);
    if (auto *bar = dynamic_cast<TStatusBar *>(object))
        return new QAccessibleWidget(bar, QAccessible::StatusBar);
    if (auto *pane = dynamic_cast<TPane *>(object))
        return new PaneAccessible(pane);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

} // namespace accessibility
