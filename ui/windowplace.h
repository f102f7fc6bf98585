#pragma once
// Where a top-level window goes: its frame (the title bar and borders the system adds, where it
// adds them) centred in an area of the screen. The frame is known once the window has been
// made, so this is called when the window is shown; where the system tells the frame later (an
// X11 window manager), the window's own rectangle is centred, as before it had a frame.

class QRect;
class QWidget;

void centreFrame(QWidget *window, const QRect &area);
