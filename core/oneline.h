#pragma once
// A text the user is told on one line, whatever bytes it came from: control characters and line
// separators are shown escaped (\n, \r, \t, \xHH, \uHHHH).

#include <QString>

QString oneLine(const QString &text);
