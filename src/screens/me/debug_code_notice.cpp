/*
 * Shows a verification code in a one-row notice made of an icon and a text. It starts hidden, and
 * setCode() both fills the text and decides whether the row is seen, so an owner can place it in a
 * layout and leave it until a code request ends.
 */
#include "screens/me/debug_code_notice.h"

#include "screens/me/account_styles.h"
#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const theme::DebugCodeNoticeStyle &kSt = st::debugCodeNotice;

}  // namespace

DebugCodeNotice::DebugCodeNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("debugNotice"));
    setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(this, theme::Role::Notice);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSt.padding);
    row->setSpacing(kSt.spacing);
    row->addWidget(new IconView(icons::glyph(icons::Icon::BugReport), kSt.icon, kSt.text.color.color(), this));
    _text = textLabel(QString(), theme::font(kSt.text), kSt.text.color);
    _text->setObjectName(QStringLiteral("debugCodeText"));
    row->addWidget(_text, 1);
    hide();
}

void DebugCodeNotice::setCode(const std::optional<QString> &code)
{
    _text->setText(QStringLiteral("调试验证码：") + code.value_or(QString()));
    // Depends on whether a code is present, not on its text; passing none also overwrites an
    // earlier code.
    setVisible(code.has_value());
}
