#include "ui/decimaltext.h"
#include "ui/fonts.h"
#include "ui/pane.h"
#include "tests/support/spin.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

class TestPane : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::install(); }

    // The two ways of measuring agree with a plain sum of advances: a decimal pane's, from the
    // bytes behind its lines (by counting where all digits are equally wide, from the kept x of
    // its anchors where they are not), and a text pane's, from its chunks, on the same text.
    void decimalAndTextMeasuresAgree_data()
    {
        QTest::addColumn<bool>("equalDigits");
        QTest::newRow("digits equally wide") << true;
        QTest::newRow("digits of different widths") << false;
    }
    void decimalAndTextMeasuresAgree()
    {
        QFETCH(bool, equalDigits);
        Advances advance{};
        for (int b = 0; b < 256; ++b)
            advance[size_t(b)] = 3 + b % 5;
        for (int d = '0'; d <= '9'; ++d)
            advance[size_t(d)] = equalDigits ? 6 : 4 + d % 4;
        QByteArray every;
        for (int v = 0; v < 256; ++v)
            every += char(v);
        const QList<QByteArray> lines{"Hi", QByteArray(), every.repeated(40), every.left(100), every.repeated(3)};
        DecimalLines decimal;
        PaneText text;
        DecimalMeasure byBytes(decimal);
        TextMeasure byText(text);
        const auto font = std::make_shared<const ByteFont>(advance);
        byBytes.setFont(font);
        byText.setFont(font);
        for (int round = 0; round < 2; ++round) { // the second after a clear: measured anew
            for (const QByteArray &l : lines) {
                decimal.addLine(l);
                text.addLine(decimalLine(l));
            }
            byBytes.follow();
            byText.follow();
            const QByteArray all = text.text();
            QCOMPARE(decimal.text(), all);
            qint64 widest = 0, x = 0;
            QByteArray scratch;
            for (qsizetype offset = 0; offset <= all.size(); ++offset) {
                const qsizetype line = text.lineOf(offset);
                // The x of an offset: the advances of the bytes before it in its line.
                x = offset == text.lineStart(line) ? 0 : x + advance[static_cast<unsigned char>(all[offset - 1])];
                if (offset == text.lineStart(line) + text.lineLength(line))
                    widest = qMax(widest, x);
                if (offset > text.lineStart(line) + text.lineLength(line))
                    continue; // between CR and LF: no place of the view
                for (PaneMeasure *m : {static_cast<PaneMeasure *>(&byBytes), static_cast<PaneMeasure *>(&byText)}) {
                    qsizetype from = 0;
                    qint64 at = 0;
                    m->startFor(line, offset, &from, &at);
                    QVERIFY(from >= text.lineStart(line) && from <= offset);
                    QVERIFY(offset - from <= m->walkLimit());
                    for (qsizetype i = from; i < offset; ++i)
                        at += advance[static_cast<unsigned char>(all[i])];
                    QCOMPARE(at, x);
                    // From the place found for this x, the offset is reached walking forward.
                    m->startBeforeX(line, x, &from, &at);
                    QVERIFY(from >= text.lineStart(line) && from <= offset && at <= x);
                }
            }
            QCOMPARE(byBytes.widest(), widest);
            QCOMPARE(byText.widest(), widest);
            decimal.clear();
            text.clear();
        }
    }

    // The end of a line without breaks whose length is a whole number of measuring chunks (as a
    // stream of 16 KiB records makes it) is found near the end, not walked from the line's start.
    void theEndOfAWholeNumberOfChunks()
    {
        Advances advance{};
        advance.fill(5);
        PaneText text;
        TextMeasure measure(text);
        measure.setFont(std::make_shared<const ByteFont>(advance));
        for (int chunks = 1; chunks <= 3; ++chunks) {
            text.append(QByteArray(TextMeasure::kChunk, 'a'));
            measure.follow();
            qsizetype from = 0;
            qint64 x = 0;
            const qsizetype end = text.size();
            measure.startFor(0, end, &from, &x);
            QVERIFY2(end - from <= measure.walkLimit(), qPrintable(QString::number(from)));
            QCOMPARE(x + 5 * (end - from), 5 * end);
        }
    }

    // A pane that keeps decimal lines as bytes measures, selects and draws exactly as one that
    // holds their text.
    void decimalBytesShowAsTheirText()
    {
        QByteArray every;
        for (int v = 0; v < 256; ++v)
            every += char(v);
        const QList<QByteArray> lines{every.repeated(3), "Hi", QByteArray(), every.left(40)};
        TDecimalPane kept;
        TTextPane plain;
        for (TPane *p : std::initializer_list<TPane *>{&kept, &plain}) {
            p->resize(300, 120);
            p->show();
        }
        QByteArray text;
        for (const QByteArray &l : lines) {
            kept.AddDecimalLine(l);
            text += decimalLine(l) + "\r\n";
        }
        plain.SetText(text);
        QCOMPARE(kept.Text(), plain.Text());
        QCOMPARE(kept.WidestLine(), plain.WidestLine());
        for (qsizetype offset = 0; offset <= text.size(); offset += 1 + offset / 5)
            QCOMPARE(kept.XOfOffset(offset), plain.XOfOffset(offset));
        kept.Select(5, 900);
        plain.Select(5, 900);
        QCOMPARE(kept.SelectedText(), plain.SelectedText());
        for (const int h : {0, 333, 2000}) { // the same picture wherever the view stands
            for (TPane *p : std::initializer_list<TPane *>{&kept, &plain}) {
                p->FlushView();
                p->horizontalScrollBar()->setValue(h);
            }
            QCOMPARE(kept.viewport()->grab().toImage(), plain.viewport()->grab().toImage());
        }
        // Cleared after it was measured and filled with other lines, then scrolled fully right:
        // measured anew, drawn as the text pane draws them, and a click lands on the same byte.
        kept.Clear();
        const QList<QByteArray> others{QByteArray(1500, char(0xC8)), "\x01"};
        text.clear();
        for (const QByteArray &l : others) {
            kept.AddDecimalLine(l);
            text += decimalLine(l) + "\r\n";
        }
        plain.SetText(text);
        for (TPane *p : std::initializer_list<TPane *>{&kept, &plain}) {
            p->FlushView();
            p->horizontalScrollBar()->setValue(p->horizontalScrollBar()->maximum());
        }
        QCOMPARE(kept.WidestLine(), plain.WidestLine());
        QCOMPARE(kept.horizontalScrollBar()->value(), plain.horizontalScrollBar()->value());
        QCOMPARE(kept.viewport()->grab().toImage(), plain.viewport()->grab().toImage());
        QTest::mousePress(kept.viewport(), Qt::LeftButton, {}, QPoint(150, 5));
        QTest::mousePress(plain.viewport(), Qt::LeftButton, {}, QPoint(150, 5));
        QCOMPARE(kept.SelStart(), plain.SelStart());
        QVERIFY(kept.SelStart() > 5000);
    }

    // A byte the code page leaves undefined is drawn as a control byte is: a visible box of the
    // same width, never nothing ("A", 0x81, "B" used to read "AB").
    void bytesWithoutACharacterDrawAsControlBytes()
    {
        TTextPane control, plain;
        control.resize(200, 40);
        control.SetText("A\x01" "B");
        plain.resize(200, 40);
        plain.SetText("AB");
        control.FlushView();
        plain.FlushView();
        const QImage controlImage = control.viewport()->grab().toImage();
        QVERIFY(control.XOfOffset(2) > control.XOfOffset(1));
        QVERIFY(controlImage != plain.viewport()->grab().toImage());
        for (const char undefined : {'\x81', '\x8D', '\x8E', '\x8F', '\x90', '\x9D', '\x9E'}) {
            TTextPane pane;
            pane.resize(200, 40);
            pane.SetText(QByteArray("A") + undefined + "B");
            pane.FlushView();
            QCOMPARE(pane.XOfOffset(2), control.XOfOffset(2));
            QVERIFY2(pane.viewport()->grab().toImage() == controlImage, qPrintable(QString::number(uchar(undefined), 16)));
            QCOMPARE(pane.Text(), QByteArray("A") + undefined + "B"); // the byte is kept as it came
        }
    }

    // What a screen reader reads of a pane: the bytes one for one as the characters drawn (a box
    // for control and undefined bytes), lines with their breaks, words, the caret, the
    // selection, and places on the screen.
    void readAsTextByAssistiveTechnology()
    {
        TTextPane pane;
        pane.resize(300, 100);
        const QByteArray text = "ab cd\r\n\x81\xDE\x01\tz\r\nlast";
        pane.SetText(text);
        pane.FlushView();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QVERIFY(a->state().readOnly && a->state().multiLine);
        QAccessibleTextInterface *t = a->textInterface();
        QVERIFY(t);
        const QString box(QChar(char16_t(0x25A1)));
        const QString line1 = QStringLiteral("ab cd\r\n"), line2 = box + QStringLiteral("Ş") + box + QStringLiteral("\tz\r\n");
        QCOMPARE(t->characterCount(), int(text.size()));
        QCOMPARE(t->text(0, t->characterCount()), line1 + line2 + QStringLiteral("last"));
        int s = -1, e = -1;
        QCOMPARE(t->textAtOffset(1, QAccessible::LineBoundary, &s, &e), line1);
        QCOMPARE(QPair(s, e), QPair(0, 7));
        QCOMPARE(t->textAtOffset(8, QAccessible::LineBoundary, &s, &e), line2);
        QCOMPARE(t->textAfterOffset(1, QAccessible::LineBoundary, &s, &e), line2);
        QCOMPARE(t->textBeforeOffset(8, QAccessible::LineBoundary, &s, &e), line1);
        QCOMPARE(t->textAtOffset(int(text.size()) - 1, QAccessible::LineBoundary, &s, &e), QStringLiteral("last"));
        QCOMPARE(t->textAtOffset(4, QAccessible::WordBoundary, &s, &e), QStringLiteral("cd"));
        QCOMPARE(QPair(s, e), QPair(3, 5));
        QCOMPARE(t->textAtOffset(7, QAccessible::CharBoundary, &s, &e), box); // 0x81, undefined
        QCOMPARE(t->textAtOffset(8, QAccessible::CharBoundary, &s, &e), QStringLiteral("Ş"));

        pane.Select(3, 2);
        QCOMPARE(t->selectionCount(), 1);
        t->selection(0, &s, &e);
        QCOMPARE(QPair(s, e), QPair(3, 5));
        QCOMPARE(t->cursorPosition(), 5);
        t->setSelection(0, 0, 2);
        QCOMPARE(pane.SelectedText(), QByteArray("ab"));
        t->setCursorPosition(4);
        QCOMPARE(QPair(pane.SelStart(), pane.SelLength()), QPair(qsizetype(4), qsizetype(0)));
        QCOMPARE(t->selectionCount(), 0);

        const QRect r = t->characterRect(9); // the box of byte 1 on the second line
        QVERIFY(r.width() > 0 && r.height() > 0);
        QCOMPARE(t->offsetAtPoint(r.center()), 9);

        TDecimalPane decimal;
        decimal.AddDecimalLine("Hi");
        QAccessibleTextInterface *d = QAccessible::queryAccessibleInterface(&decimal)->textInterface();
        QCOMPARE(d->text(0, d->characterCount()), QString::fromLatin1(decimal.Text()));
        QVERIFY(d->text(0, d->characterCount()).startsWith(QLatin1String("72-105-")));
    }

    // New text is told to assistive technology by text events, at most one per kAnnounceMs
    // (what came meanwhile together, the last always), nothing while nobody listens.
    void newTextIsAnnounced()
    {
        struct Told {
            QAccessible::Event type;
            int position;
            QString text;
        };
        static QList<Told> told;
        told.clear();
        const auto handler = QAccessible::installUpdateHandler([](QAccessibleEvent *e) {
            if (e->type() == QAccessible::TextInserted) {
                const auto *i = static_cast<QAccessibleTextInsertEvent *>(e);
                told.append({e->type(), i->changePosition(), i->textInserted()});
            } else if (e->type() == QAccessible::TextUpdated) {
                const auto *u = static_cast<QAccessibleTextUpdateEvent *>(e);
                told.append({e->type(), u->changePosition(), u->textInserted()});
            }
        });
        TTextPane pane;
        pane.AppendText("before anyone listens\r\n");
        QCOMPARE(told.size(), 0);

        // Listened to only where a bridge to assistive technology runs: the platform's, once it
        // has reached the accessibility bus (the AT-SPI check runs this under Xvfb with one).
        QAccessible::setActive(true);
        if (!spinUntil([] { return QAccessible::isActive(); }, 3000)) {
            QAccessible::installUpdateHandler(handler);
            QSKIP("no assistive technology bridge on this platform (tried under Xvfb with an accessibility bus)");
        }
        pane.AppendText("ab\xDE\xD0"); // told at once
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].position, 23);
        QCOMPARE(told[0].text, QStringLiteral("abŞĞ"));
        for (int i = 0; i < 1000; ++i) // a flood: told once more, all of it together
            pane.AppendText("x");
        pane.AddLine("last");
        QCOMPARE(told.size(), 1);
        QVERIFY(spinUntil([&] { return told.size() == 2; }, 2000));
        QCOMPARE(told[1].position, 27);
        QCOMPARE(told[1].text, QString::fromLatin1(pane.Text().mid(27)));
        QVERIFY(told[1].text.startsWith(QString(1000, u'x')) && told[1].text.contains(QLatin1String("last")));

        QByteArray big(3 * TPane::kAnnounceChars, 'y'); // only the end of a large arrival
        pane.AppendText(big);
        QVERIFY(spinUntil([&] { return told.size() == 3; }, 2000));
        QCOMPARE(told[2].text.size(), int(TPane::kAnnounceChars));
        QCOMPARE(told[2].position, int(pane.Text().size() - TPane::kAnnounceChars));

        pane.Clear(); // a new text: an update
        pane.AppendText("new");
        QVERIFY(spinUntil([&] { return told.size() == 4; }, 2000));
        QCOMPARE(told[3].type, QAccessible::TextUpdated);
        QCOMPARE(told[3].text, QStringLiteral("new"));

        TDecimalPane decimal; // as the digits it shows
        decimal.AddDecimalLine("Hi");
        QVERIFY(spinUntil([&] { return told.size() == 5; }, 2000));
        QCOMPARE(told[4].text, QString::fromLatin1(decimal.Text()));

        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(handler);
        pane.AppendText("unheard");
        QTest::qWait(0);
        QCOMPARE(told.size(), 5);
    }

    void positionsOfLongLines()
    {
        TTextPane pane;
        pane.resize(300, 200);
        QByteArray all;
        const QByteArray piece = QByteArray("abc\xFEW ").repeated(1000) + "\r\n" + QByteArray("x").repeated(5000);
        for (int i = 0; i < 300; ++i) { // about 3 MB, a long last line
            const QByteArray part = (i % 7 == 0) ? piece : QByteArray("mmmm").repeated(1 + i % 997);
            pane.AppendText(part);
            all += part;
        }
        QCOMPARE(pane.Text(), all);
        const QFontMetrics fm(pane.viewport()->font());
        const auto plainX = [&](qsizetype offset) {
            qsizetype start = all.lastIndexOf("\r\n", offset - 1);
            start = start < 0 || start + 2 > offset ? (start < 0 ? 0 : start + 2) : start + 2;
            int x = 0;
            for (qsizetype i = start; i < offset; ++i)
                x += fm.horizontalAdvance(QChar(char16_t(static_cast<unsigned char>(all[i]) == 0xFE ? 0x015F : static_cast<unsigned char>(all[i]))));
            return qint64(x);
        };
        for (qsizetype offset : {qsizetype(0), qsizetype(17), qsizetype(4096), qsizetype(6001), all.size() / 2,
                                 all.size() - 1, all.size()}) {
            if (offset > 0 && (all[offset - 1] == '\r'))
                continue; // inside a line break
            QCOMPARE(pane.XOfOffset(offset), plainX(offset));
        }
        pane.CaretToEnd();
        QCOMPARE(pane.SelStart(), all.size());
        QCOMPARE(pane.SelLength(), 0);
        pane.FlushView(); // the view follows at its next update
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QVERIFY(pane.horizontalScrollBar()->value() > 0); // the end of the long last line is in view
        pane.Clear();
        QCOMPARE(pane.WidestLine(), 0);
        QCOMPARE(pane.LineCount(), 0);
    }

    void selectAndCopy()
    {
        TTextPane pane;
        pane.SetText("ab\r\n\xFE\xF0z");
        pane.Select(1, 5);
        QCOMPARE(pane.SelectedText(), QByteArray("b\r\n\xFE\xF0"));
        pane.CopySelection();
        // Lines end in LF as Qt's clipboard takes them (its Windows clipboard stores CR LF).
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b\nşğ"));
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(pane.SelLength(), pane.Text().size());
    }
};

QTEST_MAIN(TestPane)
#include "tst_pane.moc"
