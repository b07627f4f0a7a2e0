#include "utils/colors/palette.h"
#include "widgets/info_row.h"
#include "widgets/page_frame.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include "support/app_look.h"
#include "support/qt_printers.h"
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row that is a button but paints nothing of its own, as the menu rows do.
class BareButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override {}
};

bool paintsIn(QLabel *label, const QColor &color)
{
    const QImage image = label->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
    return false;
}

// A label inherits its parent's foreground role: inside a button it paints in
// ButtonText, which the application sheet and palette set for buttons.
TEST(TextLabel, KeepsItsColourUnderTheApplicationSheetInAnyParent)
{
    const test::AppLook look;
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *bare = new BareButton(&page);
    auto *push = new QPushButton(&page);
    auto *plain = new QWidget(&page);
    const QColor colour = palette::error;
    QList<QLabel *> labels;
    for (QWidget *parent : {static_cast<QWidget *>(bare), static_cast<QWidget *>(push), plain}) {
        auto *inner = new QVBoxLayout(parent);
        QLabel *label = textLabel(QStringLiteral("退出登录"), theme::font(28, QFont::Bold), colour, parent);
        inner->addWidget(label);
        column->addWidget(parent);
        labels << label;
    }
    page.show();
    for (QLabel *label : labels) {
        label->ensurePolished();
        SCOPED_TRACE(label->parentWidget()->metaObject()->className());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->styleSheet().isEmpty());
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, label->foregroundRole()), colour);
        EXPECT_TRUE(paintsIn(label, colour));
    }
}

}  // namespace

// Labels that need markup for their line height build it from the escaped
// text; what they show is the text as written, markup-like parts included.
TEST(RichTextLabels, ShowTheirTextAsWritten)
{
    const test::AppLook look;
    const QString text = QStringLiteral("<b>粗</b> &amp; <br>下一行\n  两个空格");
    const theme::TextStyle spaced{14, QFont::Normal, palette::text, 1.5};
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *frame = new PageFrame(QStringLiteral("页"), &page);
    column->addWidget(frame);
    auto *row = new InfoRow(QIcon(), text, &page);
    column->addWidget(row);
    QLabel *plain = textLabel(text, theme::font(14, QFont::Normal), palette::text, &page);
    column->addWidget(plain);
    const struct {
        const char *name;
        QLabel *label;
    } cases[] = {
        {"plain label", plain},
        {"info row", row->findChild<QLabel *>()},
        {"page text with a line height", frame->addText(text, spaced)},
        {"page text", frame->addText(text, theme::TextStyle{})},
    };
    page.resize(400, 600);
    page.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.label, nullptr);
        EXPECT_EQ(test::shownText(c.label), text);
    }
}
