#pragma once
// The records a run keeps beside its window, as the command line asked: a capture file and a
// traffic log of the main window's connection, and the log's status lines. A file that cannot
// be created is said once and the run goes on without it.
//
// The records must outlive the window's connection (see program.h): they are made first and the
// window is attached to them; a window that ends first simply leaves them, one that is still
// there when they end is detached.

#include <QPointer>
#include <QString>

#include <memory>

class TfMain;
class CaptureRecorder;
class TrafficLog;

class Records {
public:
    Records(const QString &capturePath, const QString &logPath);
    // Made and attached at once.
    Records(TfMain &window, const QString &capturePath, const QString &logPath);
    ~Records();
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;

    void attach(TfMain &window);

private:
    QPointer<TfMain> m_window;
    std::unique_ptr<CaptureRecorder> m_capture;
    std::unique_ptr<TrafficLog> m_log;
};
