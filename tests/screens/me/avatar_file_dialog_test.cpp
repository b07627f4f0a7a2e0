/*
 * Checks that the file dialog of the avatar page offers exactly the image formats the page names
 * in its own label. The test reads the formats out of the label text and turns them into sorted
 * wildcard patterns, then clicks the choose button and compares the dialog's name filters with
 * that list. Rejecting the dialog at the end must bring up the bar saying that no picture was
 * chosen.
 */
#include "screens/me/edit_avatar_screen.h"

#include "support/account_screen_fixture.h"
#include "support/dialog_window.h"
#include "support/qt_printers.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class AvatarFileDialogTest : public AccountScreenFixture {};

// The file patterns of a name filter, sorted ("图片 (*.png *.jpg)" gives *.jpg, *.png).
QStringList patternsOf(const QString &filter)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^)]*)\\)")).match(filter);
    QStringList patterns = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    patterns.sort();
    return patterns;
}

}  // namespace

TEST_F(AvatarFileDialogTest, TheFileDialogOffersTheFormatsThePageNames)
{
    start(QJsonObject{{"id", "u1"}, {"username", "alice"}});
    opening = std::make_unique<QCoro::Task<void>>(EditAvatarScreen::open(home, *stores));
    QWidget *page = nav->currentPage();
    ASSERT_TRUE(qobject_cast<EditAvatarScreen *>(page));

    // "支持 JPG / PNG / WebP，最大 5MB": each named format, JPEG's other ending too.
    QStringList named;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^支持 (.*)，")).match(label->text());
        // A label that does not match has an empty capture, which splits into nothing, so only the
        // format line adds entries. "JPG / PNG / WebP" becomes *.jpg, *.png and *.webp.
        for (const QString &format : m.captured(1).split(QStringLiteral(" / "), Qt::SkipEmptyParts))
            named << QStringLiteral("*.") + format.toLower();
    }
    ASSERT_FALSE(named.isEmpty());
    if (named.contains(QStringLiteral("*.jpg")))
        named << QStringLiteral("*.jpeg");
    // List equality depends on order, so this side is sorted as patternsOf() sorts the other.
    named.sort();

    find<QPushButton>(QStringLiteral("chooseButton"))->click();
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<QFileDialog>(page->window())) != nullptr; }));
    QStringList offered;
    for (const QString &filter : dialog->nameFilters()) {
        const QStringList patterns = patternsOf(filter);
        if (patterns == QStringList{QStringLiteral("*")})
            continue;  // the usual way out to every file
        EXPECT_EQ(patterns, named) << filter.toStdString();
        offered << filter;
    }
    // Formats spread over several filters would fail here: one filter has to hold them all.
    EXPECT_EQ(offered.size(), 1) << dialog->nameFilters().join('|').toStdString();
    dialog->reject();
    ASSERT_TRUE(test::spinUntil([&] { return bars.contains(QStringLiteral("未选择图片")); }));
}
