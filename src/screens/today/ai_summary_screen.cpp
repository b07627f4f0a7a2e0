/*
 * Shows an AI-written review for the day, the month or the year, chosen by three tabs. A tab press
 * or a button on the result card leads to fetchAI(), which asks the summary provider and ends in
 * refresh(). State sits in three members: _selectedIndex, _content and _loading. refresh() turns
 * them into widgets, either the spinner page or a body built anew from cards, so a change to them
 * shows once refresh() has run. The body's fonts are fixed when it is built, which is why a new
 * font scale also leads to a rebuild.
 */
#include "screens/today/ai_summary_screen.h"

#include "platform/platform.h"
#include "providers/ai_summary_provider.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/today/summary_styles.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/colors/palette.h"
#include "utils/json/exceptions.h"
#include "widgets/app_card.h"
#include "widgets/app_toast.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/progress_spinner.h"
#include "widgets/scroll_column.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using icons::Icon;

namespace {

const theme::AISummaryScreenStyle &kSt = st::aiSummaryScreen;

const QString kTimeoutText = QStringLiteral("AI 生成超时（模型繁忙），请稍后重试");
// fetchAI() puts the text of AppError::from() straight after this, so it ends in a colon; the
// timeout text above stands alone.
const QString kFailurePrefix = QStringLiteral("获取 AI 总结失败：");

// This screen's texts wrap and carry a name the tests find them by.
QLabel *wrapped(QLabel *label, const char *name)
{
    // The name need not be unique: the three tip lines share one, so a search by name can find
    // several labels.
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

Icon tabIcon(int index)
{
    // Same order as tabs(). The index must be 0, 1 or 2; tapTab() turns others away before it
    // stores one.
    static const Icon icons[] = {Icon::Article, Icon::Analytics, Icon::Sparkle};
    return icons[index];
}

// The tip box: light blue with a thin accent border.
class TipBox : public QWidget {
public:
    TipBox() { setObjectName(QStringLiteral("aiTip")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The outline is centred on the rectangle's edge, so the rectangle is drawn half a pixel
        // inside the widget. In a box 100 wide it runs from 0.5 to 99.5, and a one-pixel pen then
        // covers whole pixels and is not cut off at the border.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::primary.withOpacity(0.3), kSt.tipBorder));
        p.setBrush(palette::primaryTint.color());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::metrics::radiusMedium,
                          theme::metrics::radiusMedium);
    }
};

}  // namespace

const QStringList &AISummaryScreen::tabs()
{
    // The position in this list is the tab's identity: tabIcon(), currentDate() and the choice of
    // request in fetchAI() rely on 0 for day, 1 for month and 2 for year. A reordering here has to
    // be made there too. The list is static, so the returned reference stays valid.
    static const QStringList labels{QStringLiteral("日省"), QStringLiteral("月省"), QStringLiteral("年省")};
    return labels;
}

AISummaryScreen::AISummaryScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("AISummaryScreen"));
    // Auto fill paints the palette's Window colour behind the children, so the colour set below
    // shows without a paintEvent of its own.
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, palette::page.color());
    setPalette(bg);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    root->addWidget(buildTabBand());

    // refresh() picks the pages by number, so the order of the two addWidget() calls matters: the
    // spinner is 0 and the scrolling body is 1.
    _stack = new QStackedWidget(this);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary.color(), spinnerPage);
    _spinner->setObjectName(QStringLiteral("aiSpinner"));
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _stack->addWidget(spinnerPage);
    // Its page is built by rebuildBody.
    _scroll = new ScrollColumn(nullptr, ScrollColumn::NoHorizontalBar);
    _scroll->setObjectName(QStringLiteral("aiBody"));
    _stack->addWidget(_scroll);
    root->addWidget(_stack, 1);

    // Comes last because it uses what was made above: the title, the tab buttons, the stack and
    // the scroll area, which gets its first page here.
    refresh();
}

QWidget *AISummaryScreen::buildAppBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("aiAppBar"));
    bar->setFixedHeight(kSt.barHeight);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, palette::surface.color());
    bar->setPalette(p);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kSt.barPadding);
    row->setSpacing(kSt.barGap);
    auto *back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("aiBack"));
    back->setToolTip(QStringLiteral("返回"));
    back->setIcon(icons::icon(Icon::ArrowBack, palette::text));
    back->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    theme::setButtonVariant(back, theme::ButtonVariant::Icon);
    // The navigator is looked up at the click and not while the page is being built, when it may
    // not yet sit inside one. With none found the press does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    row->addWidget(back);
    _title = wrapped(textLabel(QStringLiteral("AI 总结"), theme::font(kSt.title), kSt.title.color), "aiTitle");
    // wrapped() has just turned wrapping on; the bar has a fixed height, so the title goes back to
    // a single line.
    _title->setWordWrap(false);
    row->addWidget(_title, 1);
    return bar;
}

QWidget *AISummaryScreen::buildTabBand()
{
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("aiTabBand"));
    band->setFixedHeight(kSt.tabBandHeight);
    band->setAutoFillBackground(true);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, palette::primary.color());
    band->setPalette(p);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < tabs().size(); ++i) {
        auto *b = new QPushButton(tabs()[i], band);
        b->setObjectName(QStringLiteral("aiTab%1").arg(i));
        b->setCursor(Qt::PointingHandCursor);
        // Expanding both ways, together with the equal stretch below, gives each tab the band's
        // full height and an equal share of its width.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        theme::setRole(b, theme::Role::SummaryTab);
        // i is captured by value, so each button keeps its own number after the loop has ended.
        connect(b, &QPushButton::clicked, this, [this, i] { tapTab(i); });
        row->addWidget(b, 1);
        _tabButtons.append(b);
    }
    return band;
}

QString AISummaryScreen::currentDate() const
{
    // Read from the platform clock at each call, so the line shows the day on which the body was
    // last built. On 9 March 2025 the three forms are 月度：2025-03, 年度：2025 and 今日：2025-03-09.
    const QDate today = Platform::clock().now().date();
    switch (_selectedIndex) {
    case 1:
        return QStringLiteral("月度：") + today.toString(QStringLiteral("yyyy-MM"));
    case 2:
        return QStringLiteral("年度：") + QString::number(today.year());
    default:
        return QStringLiteral("今日：") + today.toString(QStringLiteral("yyyy-MM-dd"));
    }
}

void AISummaryScreen::tapTab(int index)
{
    if (index < 0 || index >= tabs().size())
        return;
    // While a review is being written the tabs stay put: its text belongs to the
    // tab it was asked for.
    if (_loading)
        return;
    // Set before the calls below, since the header card and the tab highlight are drawn from it.
    // Pressing the tab that is already selected gets this far too and asks for a new review.
    _selectedIndex = index;
    refresh();
    fetchAI(tabs()[index]);
}

// The label is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first suspension. The callers here drop the returned task, so
// the outcome reaches the user through _content and showMessage().
QCoro::Task<void> AISummaryScreen::fetchAI(QString label)
{
    // The generate and regenerate buttons come here without passing through tapTab(), so the check
    // is needed here as well. It keeps one request at a time.
    if (_loading)
        co_return;
    // The flag goes up before refresh(), which then shows the spinner and leaves the old body
    // unbuilt behind it. Clearing the text now means that a failed request ends on the empty card,
    // not on the previous review.
    _loading = true;
    _content.clear();
    refresh();

    // Turns null when the page is destroyed. After the wait it has to be tested before any member
    // is touched.
    QPointer<AISummaryScreen> self(this);
    const int index = tabs().indexOf(label);
    // When signed out, or for a label that is not in tabs() (index -1), nothing is requested and
    // no message appears. The code then runs to the final refresh() without suspending, so the
    // body is replaced while the click of a button on it is still being handled.
    if (_stores.auth().isSignedIn() && index >= 0) {
        const QDate today = Platform::clock().now().date();
        AiSummaryProvider &reviews = _stores.summaries();
        try {
            // The review is read for this page: it ends when the page goes.
            auto review = RequestScope::call(this, [&] {
                // The month goes out as a bare number and the year in full: on 9 March 2025 tab 1
                // sends 3 and tab 2 sends 2025. The daily call takes no date.
                if (index == 0)
                    return reviews.dailySummary();
                if (index == 1)
                    return reviews.monthlyAnalysis(today.month());
                return reviews.yearlyReport(today.year());
            });
            // The page may be destroyed during this wait, so each way out of it, by result or by
            // exception, checks self first.
            const QString text = co_await std::move(review);
            if (!self)
                co_return;
            _content = text;
        } catch (const TimeoutError &) {
            if (!self)
                co_return;
            // Handlers are tried in order, so a timeout gets its fixed text here before the
            // general handler below can take it.
            showMessage(kTimeoutText);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            showMessage(kFailurePrefix + AppError::from(e));
        }
    }
    // Reached after a result, after a reported failure and when nothing was requested. The flag
    // must drop before refresh(), or the spinner would stay up.
    _loading = false;
    refresh();
}

void AISummaryScreen::showMessage(const QString &text)
{
    // If the page is hidden when the request fails, no message is shown; the empty card is then
    // what the user finds on coming back.
    if (isVisible())
        showSnackBar(this, text);
}

void AISummaryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scale can change with the size of the page, and a rebuild is needed just then; other
    // resizes keep the body as it is. During a request refresh() skips the body, so _builtScale
    // stays behind until the request ends and rebuildBody() takes the current scale.
    if (ui::fontScale(this) != _builtScale)
        refresh();
}

void AISummaryScreen::refresh()
{
    // Done before the loading check, so the highlight and the tab fonts are also right while the
    // spinner shows.
    refreshTabs();
    if (_loading) {
        _stack->setCurrentIndex(0);
        return;
    }
    rebuildBody();
    _stack->setCurrentIndex(1);
}

void AISummaryScreen::refreshTabs()
{
    const qreal scale = ui::fontScale(this);
    // buildAppBar() made the title without a scale, and the tab buttons had no font set at all;
    // both get their scaled fonts here.
    _title->setFont(theme::font(kSt.title, scale));
    for (int i = 0; i < _tabButtons.size(); ++i) {
        QPushButton *b = _tabButtons[i];
        b->setFont(theme::font(kSt.tab, scale));
        theme::setStyleState(b, "selected", i == _selectedIndex);
    }
}

void AISummaryScreen::rebuildBody()
{
    const qreal scale = ui::fontScale(this);
    // Remembered for resizeEvent(), which compares the current scale with it.
    _builtScale = scale;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("aiPage"));
    page->setAutoFillBackground(true);
    QPalette bg = page->palette();
    bg.setColor(QPalette::Window, palette::page.color());
    page->setPalette(bg);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kSt.margin, kSt.margin, kSt.margin, kSt.margin);
    column->setSpacing(0);
    column->addWidget(buildHeaderCard(scale));
    column->addSpacing(kSt.margin);
    column->addWidget(buildResultCard(scale));
    column->addSpacing(kSt.tipGap);
    column->addWidget(buildTip(scale));
    // Takes up the spare height, so the cards stay together at the top when the page is taller
    // than they are.
    column->addStretch(1);
    // The old page goes with the call; its buttons may be the sender of this update.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    // The scroll area must have given up the old page first: QScrollArea deletes the widget it
    // holds when it is given another, and that could destroy a button in the middle of its own
    // click.
    _scroll->setWidget(page);
}

QWidget *AISummaryScreen::buildHeaderCard(qreal scale)
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::metrics::space16);
    row->addWidget(new IconView(icons::glyph(tabIcon(_selectedIndex)), kSt.headerIcon, palette::primary, inner));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(theme::metrics::space4);
    texts->addWidget(
        wrapped(textLabel(tabs()[_selectedIndex], theme::font(kSt.tabLabel, scale), kSt.tabLabel.color), "aiTabLabel"));
    texts->addWidget(wrapped(textLabel(currentDate(), theme::font(kSt.date, scale), kSt.date.color), "aiDateLine"));
    row->addLayout(texts, 1);
    return new AppCard(inner);
}

QWidget *AISummaryScreen::buildResultCard(qreal scale)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString label = tabs()[_selectedIndex];

    // Empty text stands for several cases alike: nothing asked yet, signed out, a failed request,
    // or a review that came back empty. All of them offer the generate button.
    if (!_content.isEmpty())
        _addResult(column, inner, scale);
    else
        _addEmptyResult(column, inner, label, scale);
    return new AppCard(inner);
}

// The analysis, selectable, with 重新生成 under it.
void AISummaryScreen::_addResult(QVBoxLayout *column, QWidget *inner, qreal scale)
{
    auto *heading = new QHBoxLayout;
    heading->setSpacing(theme::metrics::space8);
    heading->addWidget(new IconView(icons::glyph(Icon::Globe), kSt.resultIcon, palette::primary, inner));
    heading->addWidget(wrapped(textLabel(QStringLiteral("AI 智慧分析"), theme::font(kSt.resultHeading, scale),
                                         kSt.resultHeading.color),
                               "aiResultHeading"),
                       1);
    column->addLayout(heading);
    column->addSpacing(theme::metrics::space12);
    column->addWidget(new Divider);
    column->addSpacing(theme::metrics::space12);

    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("aiContent"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    QFont f = theme::font(kSt.content, scale);
    // The spacing is an absolute number of pixels and does not grow with the scale, unlike the
    // font size.
    f.setLetterSpacing(QFont::AbsoluteSpacing, kSt.contentLetterSpacing);
    text->setFont(f);
    theme::setTextColor(text, kSt.content.color);
    // Takes the pixel size after scaling, rounded to a whole number: a size of 15 at scale 1.5 is
    // 22.5 and goes in as 23. The label is set to rich text above, so the result is read as
    // markup.
    text->setText(theme::spacedText(_content, qRound(kSt.content.pixelSize * scale), kSt.content.lineHeight));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setCursor(Qt::IBeamCursor);
    column->addWidget(text);
    column->addSpacing(theme::metrics::space8);

    auto *again = new QPushButton(QStringLiteral("重新生成"), inner);
    again->setObjectName(QStringLiteral("aiRegenerate"));
    again->setIcon(icons::icon(Icon::Refresh, palette::primary));
    again->setFont(theme::font(kSt.again, scale));
    theme::setButtonVariant(again, theme::ButtonVariant::Text);
    // The tab is read at the click; the header above shows the same one, because a tab change
    // rebuilds the body.
    connect(again, &QPushButton::clicked, this, [this] { fetchAI(tabs()[_selectedIndex]); });
    column->addWidget(again, 0, Qt::AlignRight);
}

// No analysis yet: the button that asks for one.
void AISummaryScreen::_addEmptyResult(QVBoxLayout *column, QWidget *inner, const QString &label, qreal scale)
{
    column->addSpacing(theme::metrics::space16);
    column->addWidget(new IconView(icons::glyph(Icon::Psychology), kSt.emptyIcon, palette::textHint, inner), 0,
                      Qt::AlignHCenter);
    column->addSpacing(theme::metrics::space16);
    auto *hint = wrapped(
        textLabel(QStringLiteral("点击下方按钮生成") + label, theme::font(kSt.emptyHint, scale), kSt.emptyHint.color),
        "aiEmptyHint");
    // The label is added without a layout alignment so that it has the full width to wrap in; the
    // centring is done on the text inside it.
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addSpacing(theme::metrics::space16);
    auto *generate = new QPushButton(QStringLiteral("生成 AI 总结"), inner);
    generate->setObjectName(QStringLiteral("aiGenerate"));
    generate->setIcon(icons::icon(Icon::Sparkle, palette::onPrimary));
    generate->setFont(theme::font(kSt.generate, scale));
    theme::setButtonVariant(generate, theme::ButtonVariant::Filled);
    connect(generate, &QPushButton::clicked, this, [this] { fetchAI(tabs()[_selectedIndex]); });
    column->addWidget(generate, 0, Qt::AlignHCenter);
    column->addSpacing(theme::metrics::space16);
}

QWidget *AISummaryScreen::buildTip(qreal scale)
{
    auto *box = new TipBox;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(kSt.margin, kSt.margin, kSt.margin, kSt.margin);
    column->setSpacing(theme::metrics::space4);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(theme::metrics::space8);
    heading->addWidget(new IconView(icons::glyph(Icon::InfoOutline), kSt.tipIcon, palette::primary, box));
    heading->addWidget(
        wrapped(textLabel(QStringLiteral("AI 功能说明"), theme::font(kSt.tipHeading, scale), kSt.tipHeading.color),
                "aiTipHeading"),
        1);
    column->addLayout(heading);
    column->addSpacing(theme::metrics::space8);
    for (const QString &line : {QStringLiteral("• 日省：每日回顾生活状态"), QStringLiteral("• 月省：月度生活模式分析"),
                                QStringLiteral("• 年省：年度成长历程回顾")})
        column->addWidget(wrapped(textLabel(line, theme::font(kSt.tipLine, scale), kSt.tipLine.color), "aiTipLine"));
    column->addSpacing(theme::metrics::space8);
    auto *note = wrapped(textLabel(QStringLiteral("AI 生成的内容仅供您参考，不代表最终结论。"),
                                   theme::font(kSt.tipNote, scale), kSt.tipNote.color),
                         "aiTipNote");
    // Starts from the font the label already has, so the scaled size is kept and just the slant
    // changes.
    QFont f = note->font();
    f.setItalic(true);
    note->setFont(f);
    column->addWidget(note);
    return box;
}
