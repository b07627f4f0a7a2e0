/*
 * Checks that a widget built from a style record paints with the colours of that record.
 * Compile-time assertions first name the widgets that must not accept a record. For the others,
 * varying() turns a default record and one of its colour fields into a factory that builds the
 * widget plain or with that field set to coral. The test grabs both as images and counts coral
 * pixels: none may appear in the plain one, and more than a hundred must appear in the varied one.
 */
#include "screens/guide/onboarding_overlay.h"
#include "screens/money/money_styles.h"
#include "screens/money/time_range_selector.h"
#include "widgets/app_card.h"
#include "widgets/async_submit_button.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/divider.h"
#include "widgets/floating_action_button.h"
#include "widgets/linear_progress.h"
#include "widgets/offline_banner.h"
#include "widgets/page_app_bar.h"
#include "widgets/progress_spinner.h"
#include "widgets/segmented_choice.h"
#include "widgets/select_field.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/theme.h"
#include "widgets/time_picker_dialog.h"
#include "widgets/type_field.h"

#include "support/app_look.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// Widgets whose look is partly a sheet rule take no record: the rule is built
// from their default record, and a caller's variant would apply only in part.
static_assert(!std::is_constructible_v<TextFormField, QString, icons::Icon, QWidget *, theme::TextFormFieldStyle>);
// Each assertion covers exactly the argument list it spells out: a constructor that took the
// record after these arguments would stop the build here.
static_assert(!std::is_constructible_v<TypeField, QWidget *, theme::TypeFieldStyle>);
static_assert(!std::is_constructible_v<TimeRangeSelector, QWidget *, theme::TimeRangeSelectorStyle>);
static_assert(!std::is_constructible_v<OfflineBanner, QString, QWidget *, theme::OfflineBannerStyle>);
static_assert(!std::is_constructible_v<OnboardingOverlay, Navigator *, QWidget *, theme::OnboardingOverlayStyle>);
static_assert(!std::is_constructible_v<DatePickerDialog, QWidget *, QDate, QDate, QDate, theme::DatePickerStyle>);
static_assert(!std::is_constructible_v<TimePickerDialog, QWidget *, QTime, theme::TimePickerStyle>);
static_assert(!std::is_constructible_v<TimeDigitField, int, QWidget *, theme::TimePickerStyle>);

// Counts exact matches only. QColor::rgb() leaves alpha out, and a pixel blended at a smoothed
// edge has another value, so it does not count.
int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return count;
}

// Makes the widget from a copy of `base` whose colour `field` is coral when
// asked for the variant; the copy outlives the widgets made from it.
template <class Style, class Make>
std::function<QWidget *(bool)> varying(const Style &base, theme::ColorToken Style::*field, Make make)
{
    // The record lives on the heap and is owned by the returned function, so its address stays the
    // same when the std::function is copied into the case table.
    auto record = std::make_shared<Style>(base);
    // `base` is captured by reference and read again at each call, so it must outlive the
    // function; the style constants passed below do.
    return [record, &base, field, make](bool variant) -> QWidget * {
        *record = base;
        // The record was reset to `base` just before, so a varied call leaves no coral behind for
        // a plain call after it. The reset also rewrites the record an earlier widget was built
        // from, so that widget should be gone by then.
        if (variant)
            (*record).*field = palette::coral;
        return make(*record);
    };
}

QWidget *halfDoneBar(const theme::LinearProgressStyle &st)
{
    auto *bar = new LinearProgress(nullptr, st);
    // A value above zero gives the bar a length, and so pixels to count.
    bar->setValue(0.5);
    return bar;
}

QWidget *marchWithADay(const theme::DatePickerStyle &st)
{
    auto *grid = new CalendarGrid(QDate(2025, 1, 1), QDate(2025, 12, 31), nullptr, st);
    grid->showMonth(2025, 3);
    // The varied field is the fill of the selected day, so a day in the month on show has to be
    // selected.
    grid->setSelected(QDate(2025, 3, 12));
    return grid;
}

QWidget *twoSegmentsOneChosen(const theme::SegmentedStyle &st)
{
    auto *choice = new SegmentedChoice(nullptr, st);
    choice->setSegments({{QStringLiteral("a"), QStringLiteral("支出")}, {QStringLiteral("b"), QStringLiteral("收入")}});
    // The varied field is the fill of the chosen segment, so one of the two has to be chosen.
    choice->setValue(QStringLiteral("a"));
    return choice;
}

// A widget that takes a style record draws what the record says, under the
// application sheet too: a record with another fill shows that fill.
TEST(StyleRecords, AVariantRecordChangesTheLook)
{
    using namespace theme;
    // A named object, so that it lasts until the end of the test and covers all the grabs.
    const test::AppLook look;
    const QColor variant = palette::coral;
    const struct {
        const char *name;
        std::function<QWidget *(bool variant)> make;
    } cases[] = {
        {"AppCard",
         varying(st::appCard, &CardStyle::background,
                 [](const CardStyle &st) { return new AppCard(nullptr, nullptr, st); })},
        {"PageAppBar",
         varying(st::pageAppBar, &PageAppBarStyle::background,
                 [](const PageAppBarStyle &st) { return new PageAppBar(QStringLiteral("标题"), nullptr, st); })},
        {"LinearProgress", varying(st::linearProgress, &LinearProgressStyle::bar, halfDoneBar)},
        {"AsyncSubmitButton",
         varying(
             st::submitButton, &SubmitButtonStyle::background,
             [](const SubmitButtonStyle &st) { return new AsyncSubmitButton(QStringLiteral("保存"), nullptr, st); })},
        {"FloatingActionButton",
         varying(st::fab, &FabStyle::background,
                 [](const FabStyle &st) { return new FloatingActionButton(icons::Icon::Add, nullptr, st); })},
        {"CalendarGrid", varying(st::datePicker, &DatePickerStyle::selectedFill, marchWithADay)},
        {"SelectField",
         varying(st::selectField, &SelectFieldStyle::fill,
                 [](const SelectFieldStyle &st) { return new SelectField(QStringLiteral("账户"), nullptr, st); })},
        {"SegmentedChoice", varying(st::segmented, &SegmentedStyle::selectedFill, twoSegmentsOneChosen)},
        {"Divider",
         varying(st::divider, &DividerStyle::color, [](const DividerStyle &st) { return new Divider(nullptr, st); })},
        {"ProgressSpinner",
         varying(st::progressSpinner, &ProgressSpinnerStyle::color,
                 [](const ProgressSpinnerStyle &st) { return new ProgressSpinner(nullptr, st); })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto grab = [&c](bool v) {
            // The widget is destroyed when the grab returns, before the next call of make rewrites
            // the record they share.
            std::unique_ptr<QWidget> widget(c.make(v));
            // A thin widget gets room to paint in: a size hint 1 px high, or an invalid one of -1,
            // becomes 48 px.
            widget->resize(320, qMax(48, widget->sizeHint().height()));
            widget->show();
            widget->ensurePolished();
            return widget->grab().toImage();
        };
        const QImage plain = grab(false);
        const QImage varied = grab(true);
        // With no coral in the plain look, the coral in the varied one can come from the changed
        // field alone.
        EXPECT_EQ(pixelsOf(plain, variant), 0);
        EXPECT_GT(pixelsOf(varied, variant), 100);
    }
}

}  // namespace
