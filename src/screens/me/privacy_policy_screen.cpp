/*
 * Shows a fixed Chinese privacy text as a scrolling column of labels under an app bar. The static
 * accessors supply the text, the constructor turns it into labels through section() and
 * addLabel(), and addLabel() records what is needed to style a label again. applyMetrics() then
 * sets fonts, line heights and margins from the window's current scale. It runs at the end of
 * construction and again on resize and show, so the labels must be recorded before it is called.
 */
#include "screens/me/privacy_policy_screen.h"

#include "screens/me/account_styles.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/scroll_column.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const theme::PrivacyPolicyScreenStyle &kSt = st::privacyPolicyScreen;

// Line height as a multiple of the font size (CJK fonts' own spacing is
// already tall).
QString withLineHeight(const QString &text, int linePixels)
{
    // Escaping keeps characters such as < literal, since the result is shown as rich text. With 24
    // pixels the style reads line-height:24px. The text goes in last, so a percent mark in it is
    // not taken for a placeholder.
    return QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(linePixels).arg(text.toHtmlEscaped());
}

}  // namespace

const QString &PrivacyPolicyScreen::updatedLine()
{
    // Built on the first call and kept for the life of the program, which makes returning a
    // reference valid.
    static const QString line = QStringLiteral("更新日期：2026 年 8 月 20 日");
    return line;
}

const QList<PrivacyPolicyScreen::Section> &PrivacyPolicyScreen::sections()
{
    static const QList<Section> list{
        {QStringLiteral("一、我们收集的信息"),
         {QStringLiteral("1. 账户信息：用户名、邮箱、手机号（用于注册与登录）。"),
          QStringLiteral("2. 个人资料：昵称、头像、个性签名（由您主动填写）。"),
          QStringLiteral("3. 使用数据：您的记账记录、人脉信息、任务列表等（存储于云端，供您多端同步）。"),
          QStringLiteral("4. 设备信息：设备类型、设备名称、最后同步时间（用于设备管理）。")}},
        {QStringLiteral("二、信息的使用"),
         {QStringLiteral("1. 为您提供记账、人脉管理、任务提醒等核心功能。"),
          QStringLiteral("2. 数据同步与备份，确保多端数据一致。"), QStringLiteral("3. 改进产品体验与安全性。")}},
        {QStringLiteral("三、信息的存储与保护"),
         {QStringLiteral("1. 您的数据加密存储在我们的服务器上。"),
          QStringLiteral("2. 我们采取合理的安全措施保护您的个人信息。"),
          QStringLiteral("3. 您有权随时删除账户及全部数据。")}},
        {QStringLiteral("四、信息的共享"),
         {QStringLiteral("1. 我们不会将您的个人信息出售给第三方。"),
          QStringLiteral("2. 除非获得您的明确同意或法律要求，否则不会向第三方共享您的个人数据。")}},
        {QStringLiteral("五、您的权利"),
         {QStringLiteral("1. 访问、更正或删除您的个人信息。"), QStringLiteral("2. 撤回已同意的数据处理授权。"),
          QStringLiteral("3. 注销账户并删除全部数据。")}},
        {QStringLiteral("六、联系我们"), {QStringLiteral("如有任何隐私相关问题，请通过意见反馈功能联系我们。")}},
    };
    return list;
}

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("privacyPolicyScreen"));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, palette::surface);
    setPalette(bg);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new PageAppBar(QStringLiteral("隐私政策"), this);
    connect(bar, &PageAppBar::backRequested, this, [this] {
        // Pops only while this page is on top, because a late back request would otherwise close
        // whichever page is current.
        Navigator *nav = Navigator::of(this);
        if (nav && nav->currentPage() == this)
            nav->pop();
    });
    root->addWidget(bar);

    auto *scroll = new ScrollColumn(ScrollColumn::NoHorizontalBar, this);
    scroll->setObjectName(QStringLiteral("privacyScroll"));
    scroll->content()->setAutoFillBackground(true);
    scroll->content()->setPalette(bg);
    // Must be set before the first addLabel() or section() call, as both write to this column.
    _column = scroll->column();
    root->addWidget(scroll, 1);

    addLabel(updatedLine(), kSt.date, false)->setObjectName(QStringLiteral("updatedLine"));
    _column->addSpacing(theme::metrics::space24);
    const QList<Section> &all = sections();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The gap goes between sections, so six sections get five of them. Each comes on top of
        // the space8 that follows a section's last item.
        if (i > 0)
            _column->addSpacing(theme::metrics::space16);
        section(all[i]);
    }
    _column->addSpacing(theme::metrics::space24);
    _column->addStretch(1);
    // Needed here because addLabel() sets neither a font nor a line height.
    applyMetrics();
}

void PrivacyPolicyScreen::section(const Section &section)
{
    addLabel(section.title, kSt.title, false)->setObjectName(QStringLiteral("sectionTitle"));
    _column->addSpacing(theme::metrics::space12);
    for (const QString &item : section.items) {
        addLabel(item, kSt.item, true)->setObjectName(QStringLiteral("sectionItem"));
        _column->addSpacing(theme::metrics::space8);
    }
}

QLabel *PrivacyPolicyScreen::addLabel(const QString &text, int pixelSize, bool paragraph)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    // Only paragraphs are rich text, since the line height is given as HTML. Titles and the date
    // stay plain.
    label->setTextFormat(paragraph ? Qt::RichText : Qt::PlainText);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A title is recognised by its pixel size, here and in applyMetrics(), so a date of the same
    // size would be coloured and set in bold like a title.
    const QColor color = paragraph ? palette::black.withOpacity(0.87)
        : pixelSize == kSt.title   ? palette::primary.color()
                                   : palette::textSecondary.color();
    theme::setTextColor(label, color);
    // Keeps the unscaled size and the raw text. Each restyling starts from these, so scales do not
    // multiply and the HTML is not wrapped twice.
    _labels.append({label, pixelSize, text, paragraph});
    _column->addWidget(label);
    return label;
}

void PrivacyPolicyScreen::applyMetrics()
{
    const int padding = ui::padding(this);
    // Margins are touched only when the padding changes, which spares a needless layout pass on
    // each resize.
    if (padding != _padding) {
        _padding = padding;
        _column->setContentsMargins(padding, padding, padding, padding);
    }
    const double scale = ui::fontScale(this);
    // An exact comparison is enough, as it only asks whether the scale differs from the one last
    // applied. The padding is handled above, so it still updates when the scale has not changed.
    if (scale == _fontScale)
        return;
    _fontScale = scale;
    for (const ScaledLabel &l : std::as_const(_labels)) {
        if (!l.label)
            continue;
        const bool title = !l.paragraph && l.pixelSize == kSt.title;
        l.label->setFont(theme::font(l.pixelSize, title ? QFont::Bold : QFont::Normal, scale));
        // The line height is fixed in pixels and has to be worked out again for each scale. For
        // example, a size of 14 at scale 1.25 with a multiple of 1.6 gives 28 pixels.
        if (l.paragraph)
            l.label->setText(withLineHeight(l.text, qRound(l.pixelSize * scale * kSt.itemLineHeight)));
    }
}

void PrivacyPolicyScreen::resizeEvent(QResizeEvent *event)
{
    applyMetrics();
    QWidget::resizeEvent(event);
}

void PrivacyPolicyScreen::showEvent(QShowEvent *event)
{
    // The scale may have changed since construction, so it is read again before the page appears.
    applyMetrics();
    QWidget::showEvent(event);
}
