#pragma once
// What assistive technology (a screen reader, through AT-SPI on Linux or UI Automation on
// Windows) is told of our own controls: a group box is a named group, the status bar a status
// bar, a pane read-only multi-line text (paneaccessible.h). Qt's own controls (edits, buttons,
// the check box) tell their names and roles themselves.

namespace accessibility {

// Makes our containers known to Qt's accessibility; idempotent, done when one is made.
void install();

} // namespace accessibility
