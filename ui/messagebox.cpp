/*
 * Builds the message box: the message is wrapped at half the primary screen's width, the buttons
 * are sized from the widest caption, and messageBoxLayout gives every rectangle. Each button
 * stores its index in m_chosen before accepting. The last button is the default and the preset
 * answer, so Esc or the close button leave it chosen. Ctrl+C copies a text form of the box to the
 * clipboard, and AskYesNo and ShowMessage run the box modally over the active window.
 */
#include "ui/messagebox.h"

#include "core/apptitle.h"
#include "core/codepage.h"
#include "ui/windowplace.h"
#include "ui/wrappedlabel.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

QString messageBoxCopyText(const QString &caption, const QString &message, const QStringList &buttons)
{
    const QString crlf = QStringLiteral("\r\n");
    // A rule of 27 dashes ends with CR LF, and it frames the caption, the message and the button
    // row.
    const QString line = QString(27, u'-') + crlf;
    QString captions;
    // The mnemonic ampersands are dropped and each caption is followed by three spaces, so
    // {"&Yes", "&No"} gives "Yes   No   ".
    for (QString b : buttons)
        captions += b.remove(u'&') + QStringLiteral("   ");
    return line + caption + crlf + line + message + crlf + line + captions + crlf + line;
}

TMessageForm::TMessageForm(const QString &caption, const QString &message, QWidget *parent,
                           const QStringList &buttons)
    : QDialog(parent), m_caption(caption), m_message(message), m_captions(buttons)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QApplication::font("QMessageBox"));

    const DialogUnits du = dialogUnits(font());
    const QFontMetrics fm(font());
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a width of 1024 is assumed; qMax keeps the wrap width at least one pixel.
    const int maxWidth = qMax(1, (screen ? screen->geometry().width() : 1024) / 2);
    const QSize text = wrappedTextSize(font(), message, maxWidth);
    int widest = 0;
    // Captions are measured without their ampersands; the widest one decides the shared button
    // width through B = max(50 X / 4, widest + 8).
    for (QString b : buttons)
        widest = qMax(widest, fm.horizontalAdvance(b.remove(u'&')));
    const MessageBoxLayout l = messageBoxLayout(du, text, widest, int(buttons.size()));

    m_label = new WrappedLabel(message, this);
    m_label->setObjectName(QStringLiteral("Message"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setGeometry(l.label);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = new QPushButton(buttons[i], this);
        b->setObjectName(QString(buttons[i]).remove(u'&'));
        b->setGeometry(l.buttons.value(i));
        // i is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, i] {
            m_chosen = i;
            accept();
        });
        m_buttons << b;
    }
    // The last button is the default and the answer of Esc: "OK" alone, "No" of a question.
    m_button = m_buttons.last();
    m_button->setDefault(true);
    m_chosen = int(buttons.size()) - 1;

    setFixedSize(l.client);
    m_button->setFocus();
}

void TMessageForm::showEvent(QShowEvent *e)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        centreFrame(this, screen->geometry());
    QDialog::showEvent(e);
}

QString TMessageForm::CopyText() const
{
    return messageBoxCopyText(m_caption, m_message, m_captions);
}

void TMessageForm::keyPressEvent(QKeyEvent *e)
{
    // Only Shift, Ctrl and Alt are compared, so keypad or other modifier bits do not stop Ctrl+C
    // from being recognised.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_C && mods == Qt::ControlModifier) {
        QApplication::beep();
        QApplication::clipboard()->setText(CopyText());
        return;
    }
    QDialog::keyPressEvent(e); // Enter and Esc close the box
}

bool AskYesNo(const QString &message)
{
    TMessageForm box(applicationTitle(), message, QApplication::activeWindow(),
                     {QStringLiteral("&Yes"), QStringLiteral("&No")});
    box.exec();
    // Yes is index 0; closing by No, Esc or the close button leaves 1, which gives false.
    return box.Chosen() == 0;
}

void ShowMessage(const QByteArray &message)
{
    // The message arrives as code page 1254 bytes and is converted to Unicode for display.
    TMessageForm box(applicationTitle(), cp1254::toUnicode(message), QApplication::activeWindow());
    box.exec();
}
