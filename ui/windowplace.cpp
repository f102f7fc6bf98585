#include "ui/windowplace.h"

#include <QRect>
#include <QWidget>

void centreFrame(QWidget *window, const QRect &area)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft()); // a window's position is its frame's
}
