/*
 * Builds the main window once into a plain widget and checks it as built: the name and role a
 * screen reader gets for each control, the order the bars' children are read in, each control's
 * rectangle at the base size and 100 pixels wider or taller, the initial texts and states, the Tab
 * order, and how glyph buttons answer keys and mouse releases. The window and the handles in c are
 * shared by every test function, so initialState sets the size itself and tabOrder restores the
 * enabled states it changes.
 */
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/fonts.h"
#include "ui/glyphbutton.h"
#include "ui/mainwindowlayout.h"
#include "ui/pane.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {
// Maps a named descendant to window coordinates, so controls nested in panels and groups compare
// against one table; a missing name gives QRect(-1, -1, 0, 0), which matches no expected rectangle
// and fails the compare instead of dereferencing null.
QRect inWindow(QWidget *window, const char *name)
{
    auto *w = window->findChild<QWidget *>(QString::fromLatin1(name));
    if (!w)
        return QRect(-1, -1, 0, 0);
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}
} // namespace

class TestMainWindowLayout : public QObject {
    Q_OBJECT
    QWidget *m_window = nullptr;
    // Handles to the built controls, empty until initTestCase fills them from buildMainWindow.
    MainControls c{};

private slots:
    // fonts::install runs before the window is built, so the controls are created after it.
    void initTestCase()
    {
        fonts::install();
        m_window = new QWidget;
        c = buildMainWindow(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    // Deleting the window takes its child controls with it; c's pointers are not used afterwards.
    void cleanupTestCase() { delete m_window; }

    // What a screen reader is told of each control: its role and its name.
    void accessibleNamesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        // The host and port boxes report EditableText; the status bar's name is expected empty,
        // and the sent pane shares its group's name.
        QTest::newRow("host box") << "cmb1" << int(QAccessible::EditableText) << "IP:";
        QTest::newRow("port box") << "cmb2" << int(QAccessible::EditableText) << "Port:";
        QTest::newRow("send box") << "Edit1" << int(QAccessible::EditableText) << "Gönderilecek metin";
        QTest::newRow("CR LF box") << "ch1" << int(QAccessible::CheckBox) << "#13+#10";
        QTest::newRow("connect") << "btnbaglan" << int(QAccessible::Button) << "Bağlan";
        QTest::newRow("disconnect") << "btnkes" << int(QAccessible::Button) << "Bağlantı Kes";
        QTest::newRow("clear") << "RzBitBtn2" << int(QAccessible::Button) << "Temizle";
        QTest::newRow("send") << "btngonder" << int(QAccessible::Button) << "Gönder";
        QTest::newRow("M1") << "M1" << int(QAccessible::Button) << "M1";
        QTest::newRow("M10") << "M10" << int(QAccessible::Button) << "M10";
        QTest::newRow("help") << "RzBitBtn1" << int(QAccessible::Button) << "Yardım";
        QTest::newRow("macro group") << "RzGroupBox1" << int(QAccessible::Grouping) << "Makro";
        QTest::newRow("sent group") << "RzGroupBox2" << int(QAccessible::Grouping) << "Gönderilen";
        QTest::newRow("received group") << "RzGroupBox3" << int(QAccessible::Grouping) << "Gelen";
        QTest::newRow("status bar") << "RzStatusBar1" << int(QAccessible::StatusBar) << "";
        QTest::newRow("sent pane") << "Memo1" << int(QAccessible::EditableText) << "Gönderilen";
        QTest::newRow("received text") << "Memo2" << int(QAccessible::EditableText) << "Gelen metin";
        QTest::newRow("received decimals") << "Memo3" << int(QAccessible::EditableText) << "Gelen ondalık";
    }
    void accessibleNamesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        auto *w = m_window->findChild<QWidget *>(control);
        QVERIFY(w);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), name);
    }

    // The bars are read as the window shows them, left to right: the connection bar, and the
    // macro group M1 to M10, then the help button.
    void theBarsAreReadInTheWindowsOrder()
    {
        // Lists the accessible names of a container's children in the order the accessibility
        // interface gives them.
        const auto names = [](QWidget *container) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(container);
            QStringList out;
            for (int i = 0; i < a->childCount(); ++i)
                out << a->child(i)->text(QAccessible::Name);
            return out;
        };
        // IP: and Port: each appear twice, the label before the box named after it, and the
        // disabled btnkes still counts.
        QCOMPARE(names(c.RzPanel1),
                 (QStringList{"IP:", "IP:", "Port:", "Port:", "Bağlan", "Bağlantı Kes", "Temizle"}));
        // The macro buttons read M1 to M10 here, though Tab visits them in reverse.
        QCOMPARE(names(c.RzGroupBox1),
                 (QStringList{"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "Yardım"}));
    }

    void geometry_data()
    {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QRect>("rect"); // in window coordinates
        // Each control has its rectangle at the base size, 100 wider, and 100 taller. The bands
        // stack without gaps: each top is the previous top plus its height, and the status bar
        // ends at 553+19=572. Wider, Memo2 grows from 399 to 499 while Memo3 moves from 400 to 500
        // keeping 288, and RzBitBtn1 moves from 614 to 714; taller, only RzGroupBox3 and its panes
        // stretch, 280 to 380, and the status bar drops to 653.
        struct Row { const char *name; QRect at; QRect wider; QRect taller; };
        // Inner positions are relative to their container; these are the window coordinates.
        const Row rows[] = {
            {"RzPanel1", {0, 0, 689, 31}, {0, 0, 789, 31}, {0, 0, 689, 31}},
            {"RzPanel2", {0, 31, 689, 34}, {0, 31, 789, 34}, {0, 31, 689, 34}},
            {"RzGroupBox1", {0, 65, 689, 40}, {0, 65, 789, 40}, {0, 65, 689, 40}},
            {"RzGroupBox2", {0, 105, 689, 168}, {0, 105, 789, 168}, {0, 105, 689, 168}},
            {"RzGroupBox3", {0, 273, 689, 280}, {0, 273, 789, 280}, {0, 273, 689, 380}},
            {"RzStatusBar1", {0, 553, 689, 19}, {0, 553, 789, 19}, {0, 653, 689, 19}},
            {"stt1", {0, 553, 689, 19}, {0, 553, 789, 19}, {0, 653, 689, 19}},
            {"btnbaglan", {290, 2, 78, 27}, {290, 2, 78, 27}, {290, 2, 78, 27}},
            {"btnkes", {375, 2, 96, 27}, {375, 2, 96, 27}, {375, 2, 96, 27}},
            {"RzBitBtn2", {507, 1, 78, 30}, {507, 1, 78, 30}, {507, 1, 78, 30}},
            {"cmb1", {32, 4, 113, 21}, {32, 4, 113, 21}, {32, 4, 113, 21}},
            {"cmb2", {198, 4, 74, 21}, {198, 4, 74, 21}, {198, 4, 74, 21}},
            {"Label1", {4, 7, 14, 13}, {4, 7, 14, 13}, {4, 7, 14, 13}},
            {"Label2", {163, 7, 24, 13}, {163, 7, 24, 13}, {163, 7, 24, 13}},
            {"Edit1", {4, 37, 357, 21}, {4, 37, 357, 21}, {4, 37, 357, 21}},
            {"ch1", {367, 37, 82, 17}, {367, 37, 82, 17}, {367, 37, 82, 17}},
            {"btngonder", {443, 33, 78, 30}, {443, 33, 78, 30}, {443, 33, 78, 30}},
            {"M1", {1, 79, 48, 25}, {1, 79, 48, 25}, {1, 79, 48, 25}},
            {"M2", {49, 79, 48, 25}, {49, 79, 48, 25}, {49, 79, 48, 25}},
            {"M9", {385, 79, 48, 25}, {385, 79, 48, 25}, {385, 79, 48, 25}},
            {"M10", {433, 79, 56, 25}, {433, 79, 56, 25}, {433, 79, 56, 25}},
            {"RzBitBtn1", {614, 79, 74, 25}, {714, 79, 74, 25}, {614, 79, 74, 25}},
            {"Memo1", {1, 119, 687, 153}, {1, 119, 787, 153}, {1, 119, 687, 153}},
            {"Memo2", {1, 287, 399, 265}, {1, 287, 499, 265}, {1, 287, 399, 365}},
            {"Memo3", {400, 287, 288, 265}, {500, 287, 288, 265}, {400, 287, 288, 365}},
        };
        // Three rows per control, carrying the width and height to add to the base size.
        for (const Row &r : rows) {
            QTest::addRow("%s initial", r.name) << 0 << 0 << QByteArray(r.name) << r.at;
            QTest::addRow("%s wider", r.name) << 100 << 0 << QByteArray(r.name) << r.wider;
            QTest::addRow("%s taller", r.name) << 0 << 100 << QByteArray(r.name) << r.taller;
        }
    }
    void geometry()
    {
        QFETCH(int, dw);
        QFETCH(int, dh);
        QFETCH(QByteArray, name);
        QFETCH(QRect, rect);
        // Each row sets its own size, since all rows run in turn on one shared window.
        m_window->resize(kMainClientWidth + dw, kMainClientHeight + dh);
        // A refused or clamped resize would otherwise show up as a wrong control rectangle instead
        // of its cause.
        QCOMPARE(m_window->size(), QSize(kMainClientWidth + dw, kMainClientHeight + dh));
        QCOMPARE(inWindow(m_window, name.constData()), rect);
    }

    void initialState()
    {
        // The geometry rows leave the window at the last row's size, so the base size is restored
        // first.
        m_window->resize(kMainClientWidth, kMainClientHeight);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("MIRAVEN  -  V2.0     www.miraven.example"));
        QVERIFY(c.btnbaglan->isEnabled());
        QVERIFY(!c.btnkes->isEnabled());
        QVERIFY(c.ch1->isChecked());
        QCOMPARE(c.cmb1->Text(), QByteArray("127.0.0.1"));
        QCOMPARE(c.cmb2->Text(), QByteArray("9988"));
        QVERIFY(c.Edit1->Text().isEmpty());
        QVERIFY(c.Memo1->Text().isEmpty() && c.Memo2->Text().isEmpty() && c.Memo3->Text().isEmpty());
        QVERIFY(c.stt1->text().isEmpty());
        // M holds the macro buttons in order, so M[n-1] is Mn and its Tag is n.
        for (int n = 1; n <= 10; ++n) {
            TGlyphButton *m = c.M[size_t(n - 1)];
            QCOMPARE(m->text(), QStringLiteral("M%1").arg(n));
            QCOMPARE(m->Tag, n);
            QCOMPARE(m->ImageIndex(), 5);
            QVERIFY(m->Hint.isEmpty());
            QVERIFY(m->ShowHint);
        }
        QCOMPARE(c.btnbaglan->ImageIndex(), 6);
        QCOMPARE(c.btnkes->ImageIndex(), 7);
        QCOMPARE(c.RzBitBtn1->ImageIndex(), 13);
        QCOMPARE(c.btngonder->ImageIndex(), 15);
        QCOMPARE(c.RzBitBtn2->ImageIndex(), 15);
        QCOMPARE(c.PM1->actions().size(), 2);
        QCOMPARE(c.PM1->actions().at(0)->text(), QStringLiteral("Temizle"));
        QCOMPARE(c.PM2->actions().at(1)->text(), QStringLiteral("Kaydet"));
        QCOMPARE(c.Memo1->PopupMenu(), c.PM1);
        QCOMPARE(c.Memo2->PopupMenu(), c.PM2);
        // The decimal pane has no context menu, unlike the two text panes.
        QCOMPARE(c.Memo3->PopupMenu(), nullptr);
        // Only the send box and the macro buttons show tooltips.
        QVERIFY(c.Edit1->ShowHint && !c.Edit1->Hint.isEmpty());
        QVERIFY(!c.btnbaglan->ShowHint && !c.RzBitBtn1->ShowHint);
    }

    void tabOrder()
    {
        // The window must be active before focusWidget means anything for the Tab walk.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCOMPARE(QApplication::focusWidget(), c.btnbaglan); // where the focus is at start
        QCOMPARE(QApplication::focusWidget(), c.btnbaglan);
        // One Tab per entry walks the whole ring: the macro buttons go from M10 down to M1, btnkes
        // is left out while disabled, and the last Tab wraps back to btnbaglan.
        const QStringList expected{"cmb1", "cmb2", "RzBitBtn2", "Edit1", "ch1", "btngonder", "M10", "M9", "M8",
                                   "M7", "M6", "M5", "M4", "M3", "M2", "M1", "RzBitBtn1", "Memo1", "Memo2",
                                   "Memo3", "btnbaglan"};
        QStringList got;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            got << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(got, expected); // btnkes disabled: skipped
        // Connected: the connect button is the one skipped.
        c.btnbaglan->setEnabled(false);
        c.btnkes->setEnabled(true);
        c.Memo3->setFocus();
        QTest::keyClick(c.Memo3, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.btnkes);
        QTest::keyClick(c.btnkes, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.cmb1);
        QTest::keyClick(c.cmb1, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), c.btnkes);
        // Set back so later functions see the unconnected window.
        c.btnbaglan->setEnabled(true);
        c.btnkes->setEnabled(false);
    }

    // Return clicks only without Shift or Control; Space clicks on release, not on press.
    void glyphButtonKeys()
    {
        int clicks = 0;
        QObject::connect(c.btngonder, &QAbstractButton::clicked, [&] { ++clicks; });
        c.btngonder->setFocus();
        QTest::keyClick(c.btngonder, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        QTest::keyClick(c.btngonder, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(c.btngonder, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(clicks, 1);
        QTest::keyPress(c.btngonder, Qt::Key_Space);
        QCOMPARE(clicks, 1); // Space presses on release
        QTest::keyRelease(c.btngonder, Qt::Key_Space);
        QCOMPARE(clicks, 2);
        QStringList ups;
        // Records the button and the click count at each mouse-up on M3: the right click gives up
        // 2 with clicks still 2 and no click; the left gives up 1 with clicks 2, then clicked
        // raises it to 3.
        c.M[2]->OnMouseUp = [&](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            ups << QStringLiteral("up %1 clicks %2").arg(int(b)).arg(clicks);
        };
        QObject::connect(c.M[2], &QAbstractButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(c.M[2], Qt::RightButton);
        QTest::mouseClick(c.M[2], Qt::LeftButton);
        // The mouse-up comes before the click of the same release; a right click makes no click.
        QCOMPARE(ups, (QStringList{"up 2 clicks 2", "up 1 clicks 2"}));
        QCOMPARE(clicks, 3);
        // The handler captures this function's locals by reference, so it is removed before they
        // go out of scope.
        c.M[2]->OnMouseUp = nullptr;
    }
};

// QTEST_MAIN makes a full application, which the shown window and its focus need.
QTEST_MAIN(TestMainWindowLayout)
#include "tst_mainwindowlayout.moc"
