// Program entry: the command line, the application object, the run (records, main window, hidden
// help window), the message loop.

#include "app/application.h"
#include "app/commandline.h"
#include "app/exceptionbox.h"
#include "app/program.h"
#include "ui/glyphbutton.h"
#include "ui/windowplace.h"

#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    // Before the application object: --help and --version need no display.
    QCoreApplication::setApplicationName(QStringLiteral("miraven"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRAVEN_VERSION));
    CommandLine start;
    if (const int code = answerCommandLine(argc, argv, &start); code >= 0)
        return code;

    TApplication app(argc, argv);
    installExceptionBox();

    Program program(start);
    TfMain &fMain = program.window();
    fMain.show();
    if (const QScreen *screen = fMain.screen())
        centreFrame(&fMain, screen->availableGeometry());
    if (start.connect) // pressed once the window is shown
        QTimer::singleShot(0, fMain.btnbaglan, [&fMain] { fMain.btnbaglan->click(); });
    return app.exec();
}
