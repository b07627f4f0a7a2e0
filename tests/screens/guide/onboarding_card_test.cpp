/*
 * Drives a real card with mouse and key events, and checks that its height for a width leaves room
 * for the icon tile.
 */
#include "screens/guide/onboarding_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(OnboardingCardTest, TheWholeCardTapsByMouseSpaceAndEnter)
{
    QWidget window;
    auto *card = new OnboardingCard(icons::Icon::Handshake, QStringLiteral("客户 / 接单"),
                                    QStringLiteral("销售 · 老板"), true, &window);
    card->setGeometry(0, 0, 360, card->heightForWidth(360));
    window.resize(360, 200);
    window.show();
    QSignalSpy taps(card, &OnboardingCard::clicked);

    // On the text, on the icon tile and on the chevron.
    const QPoint title = card->findChild<QLabel *>(QStringLiteral("cardTitle"))->mapTo(card, QPoint(4, 4));
    // The clicks go straight to the card at points in its own coordinates, which is why the
    // label's corner is mapped first.
    for (const QPoint &at : {title, QPoint(30, card->height() / 2), QPoint(card->width() - 20, card->height() / 2)})
        QTest::mouseClick(card, Qt::LeftButton, {}, at);
    EXPECT_EQ(taps.count(), 3);

    card->setFocus();
    EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(card, Qt::Key_Space);
    QTest::keyClick(card, Qt::Key_Return);
    QTest::keyClick(card, Qt::Key_Enter);
    // The spy is not cleared, so this is three clicks plus three keys.
    EXPECT_EQ(taps.count(), 6);
}

TEST(OnboardingCardTest, IsAtLeastAsHighAsItsTileWithPadding)
{
    OnboardingCard card(icons::Icon::GridView, QStringLiteral("人脉"), QStringLiteral("导入联系人"), false);
    // That is 76: the tile's 44 with 16 above and 16 below.
    EXPECT_GE(card.heightForWidth(320), 44 + 2 * 16);
    EXPECT_EQ(card.title(), QStringLiteral("人脉"));
    EXPECT_FALSE(card.highlighted());
}

}  // namespace
