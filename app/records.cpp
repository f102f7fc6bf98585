#include "app/records.h"

#include "record/capture.h"
#include "record/trafficlog.h"
#include "terminal/fmain.h"

#include <QCoreApplication>

Records::Records(const QString &capturePath, const QString &logPath)
{
    if (!capturePath.isEmpty()) {
        const QByteArray application =
            (QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion()).toUtf8();
        m_capture = std::make_unique<CaptureRecorder>(application);
        // A file that cannot be made is said once the loop runs; its record then takes nothing.
        m_capture->create(capturePath);
    }
    if (!logPath.isEmpty()) {
        m_log = std::make_unique<TrafficLog>();
        m_log->create(logPath);
    }
}

Records::Records(TfMain &window, const QString &capturePath, const QString &logPath)
    : Records(capturePath, logPath)
{
    attach(window);
}

void Records::attach(TfMain &window)
{
    m_window = &window;
    if (m_capture)
        window.CS1.Socket()->AddTap(m_capture.get());
    if (m_log) {
        window.CS1.Socket()->AddTap(m_log.get());
        window.OnStatusLine = [log = m_log.get()](const QByteArray &line) { log->status(line); };
    }
}

Records::~Records()
{
    if (!m_window)
        return; // the window has ended, and its connection with it
    m_window->OnStatusLine = nullptr;
    if (m_capture)
        m_window->CS1.Socket()->RemoveTap(m_capture.get());
    if (m_log)
        m_window->CS1.Socket()->RemoveTap(m_log.get());
}
