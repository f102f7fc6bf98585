/*
 * Builds the input dialog from inputBoxLayout: the prompt is measured at the width the layout
 * gives it, the edit's height comes from the font, and the dialog is fixed to the computed client
 * size. InputQuery runs it modally over the active window and copies the edit's text back only
 * when it is accepted; InputBox wraps that call and returns a value.
 */
#include "ui/inputbox.h"

#include "ui/edit.h"
#include "ui/windowplace.h"
#include "ui/wrappedlabel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TInputForm::TInputForm(const QString &caption, const QString &prompt, const QByteArray &value, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const DialogUnits du = dialogUnits(font());
    const QFontMetrics fm(font());

    m_prompt = new WrappedLabel(prompt, this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    // The prompt is measured at the edit's width of 164 quarter-X units, so it wraps the same way
    // inside the layout's prompt rectangle.
    const QSize promptSize = wrappedTextSize(font(), prompt, MulDiv(164, du.x, 4));

    m_edit = new TEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit"));
    // The limit is raised to the initial value's length, so a longer initial text is shown whole
    // rather than cut.
    m_edit->setMaxLength(qMax<int>(kInputMaxTyped, int(value.size())));
    m_edit->SetText(value);
    m_edit->selectAll();
    // One line of the font plus 8 pixels for the edit's frame and margins.
    const int editHeight = fm.height() + 8;

    const InputBoxLayout l = inputBoxLayout(du, promptSize, editHeight);
    m_prompt->setGeometry(l.prompt);
    m_edit->setGeometry(l.edit);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setGeometry(l.ok);
    // As the default button, OK is pressed by Enter typed in the edit.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setGeometry(l.cancel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_edit, m_ok);
    setTabOrder(m_ok, m_cancel);
    setFixedSize(l.client);
    m_edit->setFocus();
}

void TInputForm::showEvent(QShowEvent *e)
{
    // Unlike the help window, this box is centred again on every show.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        centreFrame(this, screen->geometry());
    QDialog::showEvent(e);
}

bool InputQuery(const QString &caption, const QString &prompt, QByteArray &value)
{
    TInputForm form(caption, prompt, value, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    value = form.Edit()->Text();
    return true;
}

QByteArray InputBox(const QString &caption, const QString &prompt, const QByteArray &initial)
{
    QByteArray result = initial;
    // The return value is ignored because result keeps the initial text unless the box was
    // confirmed.
    InputQuery(caption, prompt, result);
    return result;
}
