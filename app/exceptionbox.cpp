/*
 * Shows an exception's message to the user: in a critical message box over the active window while
 * a widget application exists, and as one line on standard error otherwise. installExceptionBox
 * makes ShowException the handler that guard calls.
 */
#include "app/exceptionbox.h"

#include "core/apptitle.h"
#include "core/guard.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

QString exceptionBoxText(const QString &message)
{
    // A full stop is added only when the last character's code is above '.', so "failed" becomes
    // "failed." while a text already ending in '.', '!', ')' or a space is left unchanged.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ShowException(const std::exception &e)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // No window can be shown any more: one line on standard error instead.
        QString line = exceptionBoxText(QString::fromUtf8(e.what()));
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), line.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationTitle(), exceptionBoxText(QString::fromUtf8(e.what())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ExceptionBox"));
    // Plain text, so a message containing markup is shown as it stands rather than rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void installExceptionBox()
{
    guard::setHandler(ShowException);
}
