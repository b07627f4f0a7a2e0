/*
 * Shows one linked person as an outlined, clickable field and lets the user change the choice
 * through a picker. The only stored choice is the person's id; the name is looked up in the people
 * store on each refresh, so a changed store or a new id leads to the same redraw. A click starts a
 * coroutine that waits for the picker, stores the result and then emits the change signal.
 */
#include "screens/people/person_select_field.h"

#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_picker.h"
#include "utils/detached_task.h"
#include "widgets/icon_view.h"
#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const theme::PersonSelectFieldStyle &kSt = st::personSelectField;

// The outlined input frame that takes the taps.
class FieldFrame : public QAbstractButton {
public:
    explicit FieldFrame(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(theme::metrics::inputHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Focus changes the border's width and colour, and a press changes the fill.
    void paintEvent(QPaintEvent *) override
    {
        using namespace theme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = hasFocus() ? kSt.focusBorder : kSt.border;
        p.setPen(QPen(hasFocus() ? palette::primary.color() : palette::inputBorder.color(), w));
        p.setBrush(isDown() ? palette::text.withOpacity(kSt.pressedOpacity) : palette::surface.color());
        // A pen stroke is centred on its path, so the rectangle is inset by half the width to keep
        // the border inside the widget: a 2-pixel border is inset by 1 on each side.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), metrics::radiusMedium,
                          metrics::radiusMedium);
    }
};

}  // namespace

PersonSelectField::PersonSelectField(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space4);

    _button = new FieldFrame(this);
    _button->setObjectName(QStringLiteral("personSelectButton"));
    auto *row = new QHBoxLayout(_button);
    row->setContentsMargins(kSt.padding);
    row->setSpacing(metrics::space12);
    row->addWidget(new IconView(icons::glyph(icons::Icon::People), kSt.icon, palette::textSecondary, _button));
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    _label = new QLabel(QStringLiteral("关联联系人（可选）"), _button);
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(theme::font(kSt.label));
    theme::setTextColor(_label, kSt.label.color);
    _name = new QLabel(_button);
    _name->setTextFormat(Qt::PlainText);
    _name->setObjectName(QStringLiteral("personName"));
    // With an ignored width hint a long name cannot widen the form; refresh() shortens the text to
    // fit instead.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addStretch(1);
    text->addWidget(_label);
    text->addWidget(_name);
    text->addStretch(1);
    row->addLayout(text, 1);
    row->addWidget(new IconView(icons::glyph(icons::Icon::ArrowDropDown), kSt.icon, palette::textSecondary, _button));
    // The icons and labels cover the button, so they must let mouse events through for a click to
    // reach it. This has to run after the last child is added, since it touches only those that
    // exist by then.
    for (QWidget *w : _button->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(_button);

    _helper = new QLabel(this);
    _helper->setTextFormat(Qt::PlainText);
    _helper->setWordWrap(true);
    _helper->setFont(theme::font(kSt.helper));
    _helper->setContentsMargins(kSt.helperPadding);
    theme::setTextColor(_helper, kSt.helper.color);
    _helper->hide();
    column->addWidget(_helper);

    connect(&_stores.persons(), &PersonProvider::changed, this, &PersonSelectField::refresh);
    connect(_button, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return pick(); }, QStringLiteral("person select")); });
    refresh();
}

// Does not emit changed(), so code that fills the form is not mistaken for a user's choice.
void PersonSelectField::setValue(const QString &id)
{
    _value = id;
    refresh();
}

void PersonSelectField::setLabel(const QString &label)
{
    _label->setText(label);
}

QString PersonSelectField::label() const
{
    return _label->text();
}

void PersonSelectField::setHelperText(const QString &text)
{
    _helper->setText(text);
    _helper->setVisible(!text.isEmpty());
}

// An id missing from the map yields an empty name, so no choice and an unknown person both give
// nullopt; _value keeps the id either way.
std::optional<QString> PersonSelectField::chosenName() const
{
    // Of everyone the user has, not only the people a list loaded.
    const QString name = _stores.persons().namesById().value(_value);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

QString PersonSelectField::shownText() const
{
    return chosenName().value_or(QStringLiteral("不关联"));
}

void PersonSelectField::refresh()
{
    using namespace theme;
    const std::optional<QString> name = chosenName();
    const QString shown = name.value_or(QStringLiteral("不关联"));
    const bool none = !name;
    _name->setFont(theme::font(kSt.name, ui::fontScale(this)));
    theme::setTextColor(_name, none ? kSt.noName : kSt.name.color);
    // The minimum keeps a still narrow label from cutting the name to almost nothing: with a
    // minimum of 80 and a width of 30, the text is fitted to 80. shownText() still returns the
    // full name.
    _name->setText(ui::elided(_name->fontMetrics(), shown, qMax(kSt.nameMinWidth, _name->width())));
}

QCoro::Task<void> PersonSelectField::pick()
{
    // The field can be destroyed while the picker is open, so the guard is checked before any
    // member is touched after the wait.
    QPointer<PersonSelectField> self(this);
    const std::optional<QString> picked = co_await PersonPicker::pickSingle(this, _stores, _value);
    // No result leaves the value alone, while an empty id is a result and clears the link.
    if (!self || !picked)
        co_return;
    // Stored before the signal, so a slot that calls value() already sees the new id.
    setValue(*picked);
    Q_EMIT changed(*picked);
}
