/*
 * Builds the style sheet text for the generic Qt controls. buttonRules(), fieldRules() and
 * containerRules() return fixed rule text in which colours and sizes stand as "@name";
 * controlRules() joins the three, and resolveTokens() swaps the names for values from the palette
 * and st::controls. A placeholder without an entry in the token list stays in the sheet as
 * written, so rules and list have to change together. The order of rules counts, because Qt lets
 * the later of two equally specific rules win.
 */
#include "utils/colors/palette.h"
#include "widgets/theme/control_style.h"
#include "widgets/theme/style_rules.h"

#include <QList>

#include <utility>

namespace theme::rules {

namespace {

// Tool tips, plain buttons and each button variant (`setButtonVariant`).
QString buttonRules()
{
    // Qt weighs a pseudo-state and an attribute match alike, so QPushButton:hover and
    // QPushButton[variant="tonal"] are equally specific and the later one wins. The variant rules
    // therefore stand after the plain ones, and a variant that wants a hover look states its own.
    // Within a variant, pressed follows hover for the same reason: both match while the mouse
    // holds the button. The icon variant has equal minimum and maximum sizes, which fixes it to a
    // square, and half that size as radius makes it round.
    return QStringLiteral(R"(
QToolTip { background: @snack; color: @onPrimary; border: none; padding: @tipPadY @tipPadX; border-radius: @tipRadius; }

QPushButton {
    background: @surface; color: @primary; border: @outline solid @inputBorder;
    border-radius: @btnRadius; min-height: @btnHeight; padding: 0 @btnPadX;
}
QPushButton:hover { background: @primary08; }
QPushButton:pressed { background: @primary12; }
QPushButton:disabled { color: @text38; border-color: @text12; }

QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; }
QPushButton[variant="filled"]:hover { background: @primaryDark; }
QPushButton[variant="filled"]:pressed { background: @primaryDeep; }
QPushButton[variant="filled"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="tonal"] { background: @primaryTint; color: @primary; border: none; }
QPushButton[variant="tonal"]:hover { background: @primary16; }
QPushButton[variant="tonal"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="outlined"] { background: transparent; color: @primary; border: @outline solid @inputBorder; }
QPushButton[variant="outlined"]:hover { background: @primary08; }

QPushButton[variant="text"] { background: transparent; color: @primary; border: none; padding: 0 @flatBtnPadX; }
QPushButton[variant="text"]:hover { background: @primary08; }
QPushButton[variant="text"]:pressed { background: @primary12; }
QPushButton[variant="text"]:disabled { background: transparent; color: @text38; }

QPushButton[variant="danger"] { background: @error; color: @onPrimary; border: none; }
QPushButton[variant="danger"]:hover { background: @error88; }
QPushButton[variant="danger"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="dangerText"] { background: transparent; color: @error; border: none; padding: 0 @flatBtnPadX; }
QPushButton[variant="dangerText"]:hover { background: @error08; }

QToolButton[variant="icon"], QPushButton[variant="icon"] {
    background: transparent; border: none; border-radius: @iconBtnRadius;
    min-width: @iconBtn; min-height: @iconBtn; max-width: @iconBtn; max-height: @iconBtn; padding: 0;
}
QToolButton[variant="icon"]:hover, QPushButton[variant="icon"]:hover { background: @text08; }
QToolButton[variant="icon"]:pressed, QPushButton[variant="icon"]:pressed { background: @text12; }
)");
}

// Text fields, spin boxes and combo boxes.
QString fieldRules()
{
    // The single-line types get a minimum height and no vertical padding. QPlainTextEdit and
    // QTextEdit get theirs from a later rule of equal weight, which overrides the padding of the
    // shared one; moved above it, it would have no effect. Focus changes the border's colour and
    // not its width, so the text stays in place. QComboBox:on matches while the popup is open.
    return QStringLiteral(R"(
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit {
    background: @inputFill; color: @text; border: @outline solid @inputBorder; border-radius: @inputRadius;
    padding: 0 @fieldPadX; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit { min-height: @inputInner; }
QPlainTextEdit, QTextEdit { padding: @areaPadY @fieldPadX; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus { border-color: @primary; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @text38; }

QComboBox {
    background: @inputFill; color: @text; border: @outline solid @inputBorder; border-radius: @inputRadius;
    padding: 0 @fieldPadX; min-height: @inputInner;
}
QComboBox:focus, QComboBox:on { border-color: @primary; }
QComboBox QAbstractItemView {
    background: @surface; color: @text; border: @outline solid @divider; outline: 0;
    selection-background-color: @primaryTint; selection-color: @text;
}
)");
}

// Menus, scroll areas and frame lines.
QString containerRules()
{
    // add-line and sub-line are the scroll bar's arrow buttons, shrunk to nothing; add-page and
    // sub-page are the track on either side of the handle. One handle rule serves both directions:
    // the minimum height keeps a vertical handle long enough to grab, the minimum width a
    // horizontal one. frameShape 4 and 5 are QFrame::HLine and QFrame::VLine.
    return QStringLiteral(R"(
QMenu { background: @surface; color: @text; border: @outline solid @divider; padding: @menuPadY 0; }
QMenu::item { padding: @itemPadY @itemPadX; }
QMenu::item:selected { background: @primaryTint; }
QMenu::separator { height: @outline; background: @divider; margin: @sepMargin 0; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: @barWidth; margin: 0; }
QScrollBar:horizontal { background: transparent; height: @barWidth; margin: 0; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: @text24; border-radius: @handleRadius; min-height: @handleMin; min-width: @handleMin; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @text38; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @divider; }
)");
}

// The rules above name palette colours and the controls' sizes as "@name".
QString resolveTokens(QString css)
{
    const theme::ControlStyle &c = st::controls;
    // Some sizes are derived. @btnRadius is half the button height in int division, 20 for 40 or
    // 41, which rounds the ends fully. @inputInner takes the outline off twice, because min-height
    // counts the content without its border: a field height of 48 with an outline of 1 would give
    // 46.
    const QList<std::pair<QString, QString>> tokens = {
        // longer names first: "@primary08" must not be read as "@primary" + "08"
        {QStringLiteral("@primaryTint"), palette::primaryTint.css()},
        {QStringLiteral("@primaryDark"), palette::primaryDark.css()},
        {QStringLiteral("@primaryDeep"), palette::primaryDeep.css()},
        {QStringLiteral("@primary08"), palette::primary.css(0.08)},
        {QStringLiteral("@primary12"), palette::primary.css(0.12)},
        {QStringLiteral("@primary16"), palette::primary.css(0.16)},
        {QStringLiteral("@primary"), palette::primary.css()},
        {QStringLiteral("@onPrimary"), palette::onPrimary.css()},
        {QStringLiteral("@error88"), palette::error.css(0.88)},
        {QStringLiteral("@error08"), palette::error.css(0.08)},
        {QStringLiteral("@error"), palette::error.css()},
        {QStringLiteral("@text08"), palette::text.css(0.08)},
        {QStringLiteral("@text12"), palette::text.css(0.12)},
        {QStringLiteral("@text24"), palette::text.css(0.24)},
        {QStringLiteral("@text38"), palette::text.css(0.38)},
        {QStringLiteral("@text"), palette::text.css()},
        {QStringLiteral("@surface"), palette::surface.css()},
        {QStringLiteral("@snack"), palette::snackBar.css()},
        {QStringLiteral("@divider"), palette::divider.css()},
        {QStringLiteral("@inputFill"), palette::inputFill.css()},
        {QStringLiteral("@inputBorder"), palette::inputBorder.css()},
        {QStringLiteral("@inputRadius"), px(c.fieldRadius)},
        {QStringLiteral("@inputInner"), px(c.fieldHeight - 2 * c.outline)},
        {QStringLiteral("@btnRadius"), px(c.buttonHeight / 2)},
        {QStringLiteral("@btnHeight"), px(c.buttonHeight)},
        {QStringLiteral("@btnPadX"), px(c.buttonPaddingX)},
        {QStringLiteral("@flatBtnPadX"), px(c.flatButtonPaddingX)},
        {QStringLiteral("@iconBtnRadius"), px(c.iconButton / 2)},
        {QStringLiteral("@iconBtn"), px(c.iconButton)},
        {QStringLiteral("@outline"), px(c.outline)},
        {QStringLiteral("@fieldPadX"), px(c.fieldPaddingX)},
        {QStringLiteral("@areaPadY"), px(c.textAreaPaddingY)},
        {QStringLiteral("@menuPadY"), px(c.menuPaddingY)},
        {QStringLiteral("@itemPadX"), px(c.menuItemPaddingX)},
        {QStringLiteral("@itemPadY"), px(c.menuItemPaddingY)},
        {QStringLiteral("@sepMargin"), px(c.menuSeparatorMargin)},
        {QStringLiteral("@barWidth"), px(c.scrollBarWidth)},
        {QStringLiteral("@handleRadius"), px(c.scrollHandleRadius)},
        {QStringLiteral("@handleMin"), px(c.scrollHandleMinLength)},
        {QStringLiteral("@tipPadX"), px(c.toolTipPaddingX)},
        {QStringLiteral("@tipPadY"), px(c.toolTipPaddingY)},
        {QStringLiteral("@tipRadius"), px(c.toolTipRadius)},
    };
    // The entries run one after another over the whole text, so a later one also scans the values
    // put in earlier; a value must not contain an "@name" itself.
    for (const auto &[name, value] : tokens)
        css.replace(name, value);
    return css;
}

}  // namespace

QString controlRules()
{
    // Resolved over the joined text, so the three groups share one set of names.
    return resolveTokens(buttonRules() + fieldRules() + containerRules());
}

}  // namespace theme::rules
