/*
 * Checks that AsyncSubmitButton blocks further presses while its action runs and becomes usable
 * again afterwards, even if the action fails. The action waits on a Gate, so a test decides when
 * it ends: press, look at the busy state, release, then spin the event loop until loading is over.
 */
#include "widgets/async_submit_button.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTest>

#include <stdexcept>

namespace {

// Holds an action open until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class AsyncSubmitButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 200);
        button = new AsyncSubmitButton(QStringLiteral("保存"), &window);
        button->setGeometry(0, 0, 400, 50);
        window.show();
        // The press is counted before the first suspension, so presses is up to date as soon as a
        // click returns. failNext is read only after the gate opens, so the failure comes from a
        // resumed task, not from inside the click.
        button->setOnPressed([this]() -> QCoro::Task<void> {
            ++presses;
            co_await qCoro(&gate, &Gate::opened);
            if (failNext)
                throw std::runtime_error("save failed");
        });
    }

    QWidget window;
    // Owned by window as its child. Deleting it directly is fine too, as Qt then takes it out of
    // its parent.
    AsyncSubmitButton *button = nullptr;
    Gate gate;
    int presses = 0;
    bool failNext = false;
};

TEST_F(AsyncSubmitButtonTest, DisabledWithSpinnerWhileTheTaskRunsAndASecondPressIsIgnored)
{
    QList<bool> loadingChanges;
    QObject::connect(button, &AsyncSubmitButton::loadingChanged, [&](bool l) { loadingChanges << l; });

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(button->isLoading());
    EXPECT_FALSE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    // click() does not go through mouse events, so it tries a second way in.
    button->click();
    EXPECT_EQ(presses, 1);

    gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !button->isLoading(); }));
    EXPECT_TRUE(button->isEnabled());
    // Exactly one change each way: the ignored presses must not signal anything.
    EXPECT_EQ(loadingChanges, QList<bool>({true, false}));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    gate.release();
}

TEST_F(AsyncSubmitButtonTest, AFailedActionLeavesTheButtonUsable)
{
    failNext = true;
    button->click();
    gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !button->isLoading(); }));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(AsyncSubmitButtonTest, TheCallersLoadingFlagAlsoBlocksPresses)
{
    // No task is running here; the flag alone must disable the button.
    button->setLoading(true);
    EXPECT_FALSE(button->isEnabled());
    button->click();
    EXPECT_EQ(presses, 0);

    button->setLoading(false);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(presses, 1);
    gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !button->isLoading(); }));
}

TEST_F(AsyncSubmitButtonTest, ButtonDeletedWhileItsTaskRunsDropsTheResult)
{
    QPointer<AsyncSubmitButton> guard(button);
    button->click();
    // The action is still waiting at this point. The gate belongs to the fixture, not to the
    // button, so it can still be released afterwards.
    delete button;
    gate.release();
    EXPECT_TRUE(test::spinUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(presses, 1);
}

}  // namespace

#include "async_submit_button_test.moc"
