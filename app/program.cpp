/*
 * Sets up a run from a CommandLine: the records are made first, then the window gets its help
 * window, its TLS files and any host and port texts, and is finally attached to the records.
 */
#include "app/program.h"

#include "app/commandline.h"
#include "ui/edit.h"

Program::Program(const CommandLine &start)
    : m_records(start.capture, start.log), m_help(&m_window)
{
    m_window.SetHelpWindow(&m_help);
    m_window.SetTlsCommandLine(start.tls);
    if (start.host)
        m_window.cmb1->SetText(*start.host);
    if (start.port)
        m_window.cmb2->SetText(*start.port);
    m_records.attach(m_window);
}
