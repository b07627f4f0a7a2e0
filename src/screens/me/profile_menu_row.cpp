#include "screens/me/profile_menu_row.h"

#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pal = theme::palette;

namespace {

constexpr int kBadge = 36;
constexpr int kBadgeRadius = 10;
constexpr int kIcon = 20;
constexpr int kChevron = 20;
constexpr int kTitleSize = 15;
constexpr int kSubtitleSize = 12;
constexpr int kDestructiveRadius = theme::metrics::radiusMedium;

// The rounded square behind a row's icon.
class Badge : public QWidget {
public:
    Badge(QColor fill, QWidget *parent) : QWidget(parent), _fill(std::move(fill))
    {
        setFixedSize(kBadge, kBadge);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(rect(), kBadgeRadius, kBadgeRadius);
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
    setText(title);
    const bool destructive = kind == Kind::Destructive;
    const QColor accent = destructive ? pal::error.color() : pal::primary.color();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(destructive ? 16 : 12, destructive ? 10 : 12, 12, destructive ? 10 : 12);
    row->setSpacing(theme::metrics::space12);

    if (destructive) {
        _badge = new IconView(icons::glyph(icon), kIcon, accent, this);
    } else {
        _badge = new Badge(pal::primary.withOpacity(0.1), this);
        auto *inner = new QHBoxLayout(_badge);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(new IconView(icons::glyph(icon), kIcon, accent, _badge), 0, Qt::AlignCenter);
    }
    row->addWidget(_badge, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(theme::metrics::space2);
    _title = textLabel(title, font(), destructive ? pal::error.color() : pal::text.color(), this);
    // Presses go to the row.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title->setObjectName(QStringLiteral("rowTitle"));
    _subtitle = textLabel(subtitle, font(), pal::textSecondary, this);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    _subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    _subtitle->setVisible(!subtitle.isEmpty());
    lines->addWidget(_title);
    lines->addWidget(_subtitle);
    row->addLayout(lines, 1);

    const QColor chevron = destructive ? pal::error.withOpacity(0.5) : pal::chevronGrey.color();
    row->addWidget(new IconView(icons::glyph(icons::Icon::ChevronRight), kChevron, chevron, this), 0, Qt::AlignVCenter);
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
    _subtitle->setVisible(!subtitle.isEmpty());
}

void ProfileMenuRow::setFontScale(qreal scale)
{
    _title->setFont(theme::font(kTitleSize, QFont::Medium, scale));
    _subtitle->setFont(theme::font(kSubtitleSize, QFont::Normal, scale));
}

void ProfileMenuRow::enterEvent(QEnterEvent *event)
{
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
    const theme::ColorToken ink = destructive ? pal::error : pal::text;
    if (destructive) {
        p.setBrush(pal::error.withOpacity(0.05));
        p.drawRoundedRect(rect(), kDestructiveRadius, kDestructiveRadius);
    }
    const qreal overlay = isDown() ? 0.1 : (_hovered || theme::hasKeyboardFocus(this)) ? 0.05 : 0.0;
    if (overlay > 0) {
        p.setBrush(ink.withOpacity(overlay));
        p.drawRoundedRect(rect(), destructive ? kDestructiveRadius : 0, destructive ? kDestructiveRadius : 0);
    }
}
