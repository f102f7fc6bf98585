#pragma once
// What a run is made of, in the order it is made and ends: the traffic records first, then the
// main window and its help window. The records outlive the window: the window's end closes its
// connection, and that end (FIN or RST, the disconnected status line) belongs in them. The
// members' order below is that rule; the program entry and the tests both make a run this way.

#include "app/records.h"
#include "terminal/fmain.h"
#include "ui/helpwindow.h"

struct CommandLine;

class Program {
public:
    // The window with the host and port the command line gave (as if typed, not stored), and
    // attached to the records it asked for. A record file that cannot be made is said once the
    // loop runs.
    explicit Program(const CommandLine &start);
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    TfMain &window() { return m_window; }

private:
    Records m_records;
    TfMain m_window;
    TfHelp m_help;
};
