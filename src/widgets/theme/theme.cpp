#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace theme {

namespace p = palette;
namespace m = metrics;

QStringList fontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")};
}

QFont font(int pixelSize, QFont::Weight weight, qreal scale)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(qMax(1, qRound(pixelSize * scale)));
    f.setWeight(weight);
    return f;
}

QFont font(const TextStyle &style, qreal scale)
{
    return font(style.pixelSize, style.weight, scale);
}

QString spacedText(const QString &plainText, int fontPixels, qreal factor)
{
    // pre-wrap keeps the text's own line breaks and runs of spaces.
    return QStringLiteral("<div style=\"line-height:%1px; white-space:pre-wrap\">%2</div>")
        .arg(qRound(fontPixels * factor))
        .arg(plainText.toHtmlEscaped());
}

QPalette applicationPalette()
{
    QPalette pal;
    auto set = [&pal](QPalette::ColorRole role, const QColor &c) { pal.setColor(QPalette::All, role, c); };
    set(QPalette::Window, p::page);
    set(QPalette::WindowText, p::text);
    set(QPalette::Base, p::surface);
    set(QPalette::AlternateBase, p::inputFill);
    set(QPalette::Text, p::text);
    set(QPalette::PlaceholderText, p::textHint);
    set(QPalette::Button, p::surface);
    set(QPalette::ButtonText, p::text);
    set(QPalette::BrightText, p::onPrimary);
    set(QPalette::Highlight, p::primary);
    set(QPalette::HighlightedText, p::onPrimary);
    set(QPalette::Link, p::primary);
    set(QPalette::LinkVisited, p::primaryDark);
    set(QPalette::ToolTipBase, p::snackBar);
    set(QPalette::ToolTipText, p::onPrimary);
    set(QPalette::Light, p::surface);
    set(QPalette::Midlight, p::divider);
    set(QPalette::Mid, p::inputBorder);
    set(QPalette::Dark, p::textHint);
    set(QPalette::Shadow, p::shadow);
    // Material's disabled content: the text colour at 38 %.
    const QColor disabledText = p::text.withOpacity(0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, p::text.withOpacity(0.12));
    return pal;
}

QString applicationStyleSheet()
{
    QString css = QStringLiteral(R"(
QToolTip { background: @snack; color: @onPrimary; border: none; padding: 4px 8px; border-radius: 4px; }

QPushButton {
    background: @surface; color: @primary; border: 1px solid @inputBorder;
    border-radius: @btnRadius; min-height: @btnHeight; padding: 0 24px;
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

QPushButton[variant="outlined"] { background: transparent; color: @primary; border: 1px solid @inputBorder; }
QPushButton[variant="outlined"]:hover { background: @primary08; }

QPushButton[variant="text"] { background: transparent; color: @primary; border: none; padding: 0 12px; }
QPushButton[variant="text"]:hover { background: @primary08; }
QPushButton[variant="text"]:pressed { background: @primary12; }
QPushButton[variant="text"]:disabled { background: transparent; color: @text38; }

QPushButton[variant="danger"] { background: @error; color: @onPrimary; border: none; }
QPushButton[variant="danger"]:hover { background: @error88; }
QPushButton[variant="danger"]:disabled { background: @text12; color: @text38; }

QPushButton[variant="dangerText"] { background: transparent; color: @error; border: none; padding: 0 12px; }
QPushButton[variant="dangerText"]:hover { background: @error08; }

QToolButton[variant="icon"], QPushButton[variant="icon"] {
    background: transparent; border: none; border-radius: @iconBtnRadius;
    min-width: @iconBtn; min-height: @iconBtn; max-width: @iconBtn; max-height: @iconBtn; padding: 0;
}
QToolButton[variant="icon"]:hover, QPushButton[variant="icon"]:hover { background: @text08; }
QToolButton[variant="icon"]:pressed, QPushButton[variant="icon"]:pressed { background: @text12; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit {
    background: @inputFill; color: @text; border: 1px solid @inputBorder; border-radius: @inputRadius;
    padding: 0 12px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QDateTimeEdit { min-height: @inputInner; }
QPlainTextEdit, QTextEdit { padding: 8px 12px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus { border-color: @primary; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @text38; }

QComboBox {
    background: @inputFill; color: @text; border: 1px solid @inputBorder; border-radius: @inputRadius;
    padding: 0 12px; min-height: @inputInner;
}
QComboBox:focus, QComboBox:on { border-color: @primary; }
QComboBox QAbstractItemView {
    background: @surface; color: @text; border: 1px solid @divider; outline: 0;
    selection-background-color: @primaryTint; selection-color: @text;
}

QMenu { background: @surface; color: @text; border: 1px solid @divider; padding: 4px 0; }
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: @primaryTint; }
QMenu::separator { height: 1px; background: @divider; margin: 4px 0; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: @text24; border-radius: 4px; min-height: 32px; min-width: 32px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: @text38; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @divider; }
)");
    const QList<std::pair<QString, QString>> tokens = {
        // longer names first: "@primary08" must not be read as "@primary" + "08"
        {QStringLiteral("@primaryTint"), p::primaryTint.css()},
        {QStringLiteral("@primaryDark"), p::primaryDark.css()},
        {QStringLiteral("@primaryDeep"), p::primaryDeep.css()},
        {QStringLiteral("@primary08"), p::primary.css(0.08)},
        {QStringLiteral("@primary12"), p::primary.css(0.12)},
        {QStringLiteral("@primary16"), p::primary.css(0.16)},
        {QStringLiteral("@primary"), p::primary.css()},
        {QStringLiteral("@onPrimary"), p::onPrimary.css()},
        {QStringLiteral("@error88"), p::error.css(0.88)},
        {QStringLiteral("@error08"), p::error.css(0.08)},
        {QStringLiteral("@error"), p::error.css()},
        {QStringLiteral("@text08"), p::text.css(0.08)},
        {QStringLiteral("@text12"), p::text.css(0.12)},
        {QStringLiteral("@text24"), p::text.css(0.24)},
        {QStringLiteral("@text38"), p::text.css(0.38)},
        {QStringLiteral("@text"), p::text.css()},
        {QStringLiteral("@surface"), p::surface.css()},
        {QStringLiteral("@snack"), p::snackBar.css()},
        {QStringLiteral("@divider"), p::divider.css()},
        {QStringLiteral("@inputFill"), p::inputFill.css()},
        {QStringLiteral("@inputBorder"), p::inputBorder.css()},
        {QStringLiteral("@inputRadius"), QStringLiteral("%1px").arg(m::radiusMedium)},
        {QStringLiteral("@inputInner"), QStringLiteral("%1px").arg(m::inputHeight - 2)},
        {QStringLiteral("@btnRadius"), QStringLiteral("%1px").arg(m::buttonHeight / 2)},
        {QStringLiteral("@btnHeight"), QStringLiteral("%1px").arg(m::buttonHeight)},
        {QStringLiteral("@iconBtnRadius"), QStringLiteral("%1px").arg(m::iconButton / 2)},
        {QStringLiteral("@iconBtn"), QStringLiteral("%1px").arg(m::iconButton)},
    };
    for (const auto &[name, value] : tokens)
        css.replace(name, value);
    return css;
}

void apply(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(font(m::fontBody));
    QApplication::setPalette(applicationPalette());
    app.setStyleSheet(applicationStyleSheet());
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    static const char *const names[] = {"filled", "tonal", "outlined", "text", "danger", "dangerText", "icon"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

bool hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace theme
