#include "ui/wrappedlabel.h"

#include "ui/dialogunits.h"

#include <QPainter>

void WrappedLabel::paintEvent(QPaintEvent *)
{
    QTextLayout layout(QString(), font());
    // The box is as wide as the widest line: wrapped at that width the lines are the same.
    layOutWrapped(layout, text(), width() + 1);
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    layout.draw(&p, QPointF(0, 0));
}
