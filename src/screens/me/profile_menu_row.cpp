/*
 * Builds a clickable menu row out of child widgets and paints only the ground and the state tint
 * itself. The child labels let mouse events through, so the row acts as one button and its clicked
 * signal covers the text as well. The kind chosen at construction decides colours, padding and
 * whether the icon gets a badge, and paintEvent() reads it again for fill and corner radius. Hover
 * state is kept in a flag that the enter and leave events set before asking for a repaint.
 */
#include "screens/me/profile_menu_row.h"

#include "screens/me/account_styles.h"
#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const theme::ProfileMenuRowStyle &kSt = st::profileMenuRow;

// The rounded square behind a row's icon.
class Badge : public QWidget {
public:
    Badge(QColor fill, QWidget *parent) : QWidget(parent), _fill(std::move(fill))
    {
        setFixedSize(kSt.badge, kSt.badge);
        // Without this the badge would be the target of a press on it, instead of the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(rect(), kSt.badgeRadius, kSt.badgeRadius);
    }

private:
    QColor _fill;
};

}  // namespace

ProfileMenuRow::ProfileMenuRow(icons::Icon icon, const QString &title, const QString &subtitle, Kind kind,
                               QWidget *parent)
    : QAbstractButton(parent), _kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() does not draw the button's own text; the title label below shows it. Setting it
    // still gives the button a name, for example for accessibility tools.
    setText(title);
    const bool destructive = kind == Kind::Destructive;
    const QColor accent = destructive ? palette::error.color() : palette::primary.color();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(destructive ? kSt.destructivePadding : kSt.padding);
    row->setSpacing(theme::metrics::space12);

    // The destructive row shows its bare icon, as the whole row already has a tinted ground. In
    // both cases _badge is the widget placed at the start of the row.
    if (destructive) {
        _badge = new IconView(icons::glyph(icon), kSt.icon, accent, this);
    } else {
        _badge = new Badge(palette::primary.withOpacity(kSt.badgeOpacity), this);
        auto *inner = new QHBoxLayout(_badge);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(new IconView(icons::glyph(icon), kSt.icon, accent, _badge), 0, Qt::AlignCenter);
    }
    row->addWidget(_badge, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(theme::metrics::space2);
    // The font passed here is a placeholder that setFontScale() replaces at the end of the
    // constructor.
    _title = textLabel(title, font(), destructive ? palette::error.color() : kSt.title.color.color(), this);
    // Presses go to the row.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title->setObjectName(QStringLiteral("rowTitle"));
    _subtitle = textLabel(subtitle, font(), kSt.subtitle.color, this);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    _subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    // A hidden label takes no room in the layout, so a row without a subtitle centres its title.
    _subtitle->setVisible(!subtitle.isEmpty());
    lines->addWidget(_title);
    lines->addWidget(_subtitle);
    row->addLayout(lines, 1);

    const QColor chevron =
        destructive ? palette::error.withOpacity(kSt.destructiveChevronOpacity) : palette::chevronGrey.color();
    row->addWidget(new IconView(icons::glyph(icons::Icon::ChevronRight), kSt.chevron, chevron, this), 0,
                   Qt::AlignVCenter);
    // Sets the real fonts at the neutral scale; the owner calls it again once it knows the
    // window's scale.
    setFontScale(1.0);
}

QString ProfileMenuRow::title() const
{
    return _title->text();
}

QString ProfileMenuRow::subtitle() const
{
    return _subtitle->text();
}

void ProfileMenuRow::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    // Visibility follows the text both ways, so a row created without a subtitle can gain one
    // later.
    _subtitle->setVisible(!subtitle.isEmpty());
}

void ProfileMenuRow::setFontScale(qreal scale)
{
    _title->setFont(theme::font(kSt.title, scale));
    _subtitle->setFont(theme::font(kSt.subtitle, scale));
}

void ProfileMenuRow::enterEvent(QEnterEvent *event)
{
    // The flag has to change together with a repaint request, because paintEvent() is what turns
    // it into a tint.
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ProfileMenuRow::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ProfileMenuRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool destructive = _kind == Kind::Destructive;
    const theme::ColorToken ink = destructive ? palette::error : palette::text;
    // The base fill goes down first, so that the state tint lies over it.
    if (destructive) {
        p.setBrush(palette::error.withOpacity(kSt.destructiveFillOpacity));
        p.drawRoundedRect(rect(), kSt.destructiveRadius, kSt.destructiveRadius);
    }
    // Pressed wins over hover and keyboard focus, and the tints do not add up: a hovered row that
    // is held down gets pressedOpacity alone.
    const qreal overlay = isDown()                    ? kSt.pressedOpacity
        : (_hovered || theme::hasKeyboardFocus(this)) ? kSt.hoverOpacity
                                                      : 0.0;
    if (overlay > 0) {
        p.setBrush(ink.withOpacity(overlay));
        // The tint takes the same corners as the fill beneath it; a normal row has no fill and
        // gets square corners.
        const int radius = destructive ? kSt.destructiveRadius : 0;
        p.drawRoundedRect(rect(), radius, radius);
    }
}
