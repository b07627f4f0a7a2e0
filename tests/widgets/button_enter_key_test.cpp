/*
 * Checks that Return and keypad Enter click whichever button has the focus, by sending key events
 * to real widgets and counting their clicked signals. The fixture wires a push button, a tool
 * button and a check box to one shared counter, which the test resets before it sends keys. Focus
 * exists only in an active window, so setup waits for activation before a test body runs. A second
 * case puts two buttons in a dialog, where the default button competes for the same key.
 */
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Enter reaches a button as the keyboard sends it, through the application
// (whose filter the test program's application object installs, as the app's does).
class ButtonEnterKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 300);
        auto *column = new QVBoxLayout(&window);
        plain = new QPushButton(QStringLiteral("编辑"), &window);
        tool = new QToolButton(&window);
        check = new QCheckBox(QStringLiteral("记住密码"), &window);
        column->addWidget(plain);
        column->addWidget(tool);
        column->addWidget(check);
        // The casts give the braced list a single element type; three different pointer types
        // would not deduce.
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(plain), static_cast<QAbstractButton *>(tool),
                                   static_cast<QAbstractButton *>(check)}) {
            b->setFocusPolicy(Qt::StrongFocus);
            QObject::connect(b, &QAbstractButton::clicked, &window, [this] { ++clicks; });
        }
        window.show();
        window.activateWindow();
        // A failed assertion in SetUp makes gtest skip the test body, so no test goes on to check
        // focus in a window that was not activated.
        ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }));
    }

    QWidget window;
    QPushButton *plain = nullptr;
    QToolButton *tool = nullptr;
    QCheckBox *check = nullptr;
    int clicks = 0;

    static void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
    {
        // The auto-repeat flag is what tells a held key from a fresh press. It goes on both
        // events, as a repeating key sends release and press pairs.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target, &up);
    }
};

}  // namespace

TEST_F(ButtonEnterKeyTest, EnterPressesTheFocusedButtonOnce)
{
    const struct {
        const char *what;
        // A function rather than a pointer, so that lambdas returning different button types fit
        // in one table.
        std::function<QAbstractButton *()> button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int clicks;
    } cases[] = {
        {"Return on a push button", [&] { return plain; }, Qt::Key_Return, Qt::NoModifier, false, 1},
        {"keypad Enter on a push button", [&] { return plain; }, Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Return on a tool button", [&] { return tool; }, Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Return on a check box", [&] { return check; }, Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Ctrl+Return", [&] { return plain; }, Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"a held key repeating", [&] { return plain; }, Qt::Key_Return, Qt::NoModifier, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QAbstractButton *button = c.button();
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        // Starting from zero makes each expected count belong to its own row.
        clicks = 0;
        press(button, c.key, c.modifiers, c.autoRepeat);
        EXPECT_EQ(clicks, c.clicks);
    }
    // The table clicks the check box once, from unchecked to checked; a second click would have
    // cleared it again.
    EXPECT_TRUE(check->isChecked());

    // Space, as before, presses it too; Enter aimed at a button without the focus does not.
    clicks = 0;
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    // The focus is still on the push button and the counter is not reset, so it has to stay at 1.
    press(tool, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonEnterKeyTest, InADialogTheFocusedButtonTakesEnterBeforeTheDefaultOne)
{
    // As a sub-window the dialog stays inside the active window, so its buttons can take the focus
    // without another window being activated.
    QDialog dialog(&window, Qt::SubWindow);
    auto *column = new QVBoxLayout(&dialog);
    auto *cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    auto *confirm = new QPushButton(QStringLiteral("确定"), &dialog);
    // Without auto-default, a push button leaves Enter to QDialog, which clicks the default
    // button. A count on this one therefore shows that the focused button got the key first.
    cancel->setAutoDefault(false);
    confirm->setDefault(true);
    column->addWidget(cancel);
    column->addWidget(confirm);
    int cancelled = 0;
    int confirmed = 0;
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] { ++cancelled; });
    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] { ++confirmed; });
    dialog.setGeometry(window.rect());
    dialog.show();
    cancel->setFocus();
    ASSERT_TRUE(cancel->hasFocus());
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
}
