/*
 * Checks the colours a select field really paints, by grabbing its labels as images and looking
 * for the expected colour among the pixels. A label is found by the text it shows, so the field
 * needs no accessors for its parts.
 */
#include "utils/colors/palette.h"
#include "widgets/select_field.h"

#include "support/app_look.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace {

// Gives null when no label shows exactly this text, so callers assert on the result before they
// grab it.
QLabel *labelShowing(const SelectField &field, const QString &text)
{
    for (QLabel *label : field.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// One exact match is enough, since the smoothed edges of glyphs blend into the background. Alpha
// is left out, as rgb() gives an opaque value.
bool paintsIn(QLabel *label, const QColor &color)
{
    const QImage image = label->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
    return false;
}

}  // namespace

// The field is a button: its labels would paint in the button's text colour
// unless their own colour reaches that role too.
TEST(SelectField, TheLabelIsGreyAndABlankValueShowsItsHintInTheHintColour)
{
    const test::AppLook look;
    SelectField field(QStringLiteral("收支账户"));
    field.setBlankText(QStringLiteral("点击选择"));
    field.resize(320, 64);
    field.show();

    const struct {
        const char *name;
        QString text;
        QColor colour;
    } cases[] = {
        {"label", QStringLiteral("收支账户"), palette::textSecondary},
        {"blank value", QStringLiteral("点击选择"), palette::textHint},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel *label = labelShowing(field, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(paintsIn(label, c.colour));
        // The absence of the normal text colour matters as much: it would show if the button's
        // role still won.
        EXPECT_FALSE(paintsIn(label, palette::text));
    }

    // A value takes the place of the hint and paints in the normal text colour.
    field.setValue(QStringLiteral("现金"));
    QLabel *value = labelShowing(field, QStringLiteral("现金"));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(paintsIn(value, palette::text));
}
