#pragma once
// A label for the boxes' texts: word-wrapped lines one font height apart, exactly as
// wrappedTextSize measured them (a QLabel draws its lines a pixel further apart than the font's
// height, so a message of many lines lost its last one at the box's edge).

#include <QLabel>

class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override;
};
