/*
 * Draws the containers: a panel and a group box fill with the button colour and frame themselves
 * with an etched groove, and the group box writes its caption over the groove's top edge. The
 * status bar keeps a size grip in its bottom right corner. The group box and the status bar
 * install the accessibility factory when constructed.
 */
#include "ui/containers.h"

#include "ui/accessibility.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
void drawGroove(QPainter &p, const QRect &r, const QPalette &pal)
{
    // An etched line: dark outside, light inside.
    p.setPen(pal.color(QPalette::Mid));
    // With a one-pixel pen, a 100-pixel-wide rect draws the dark frame at x 0..98 and the light
    // one at 1..99, so both stay inside the widget.
    p.drawRect(r.adjusted(0, 0, -2, -2));
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(r.adjusted(1, 1, -1, -1));
}
} // namespace

TPanel::TPanel(QWidget *parent) : QWidget(parent), m_layout(new TAlignLayout(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawGroove(p, rect(), palette());
}

TGroupBox::TGroupBox(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption), m_layout(new TAlignLayout(this))
{
    // The top margin of 14 keeps children below the caption.
    m_layout->setContentsMargins(1, 14, 1, 1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    accessibility::install(); // before anything asks for the group's interface
    setAccessibleName(caption); // a screen reader names the group by its caption
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    // Half the font height puts the groove through the caption's vertical middle.
    const int lineY = fm.height() / 2;
    drawGroove(p, rect().adjusted(0, lineY, 0, 0), palette());
    const int textW = fm.horizontalAdvance(m_caption);
    const QRect textRect(8, 0, textW + 4, fm.height());
    // Filling with the button brush hides the groove under the caption, with 2 pixels of padding
    // on each side.
    p.fillRect(textRect, palette().brush(QPalette::Button));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, Qt::AlignCenter, m_caption);
}

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent), m_layout(new TAlignLayout(this)), m_grip(new QSizeGrip(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_grip->resize(m_grip->sizeHint());
    accessibility::install();
}

void TStatusBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Each resize moves the grip back to the corner, and raise keeps it above the children.
    m_grip->move(width() - m_grip->width(), height() - m_grip->height());
    m_grip->raise();
}
