/*
 * Builds a sheet that lists top-level categories as rows that open onto their choices, and closes
 * it with one category. The filter text, the open rows and the selected id are the lasting state;
 * rebuildList throws the row widgets away and makes them again from that state. Clicking a choice
 * calls finish with its category, while createNewCategory prompts for a name, stores the category,
 * reloads the store and then finishes with the new record.
 */
#include "screens/money/category_picker_sheet.h"

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/money_entry_styles.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/search_field.h"
#include "widgets/text_prompt_dialog.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const theme::MoneyFormStyle &kSt = st::moneyForm;

// Draws a filled circle holding the first character of the name, or a question mark for an empty
// name. The pixmap is sized in device pixels but painted in logical ones: a badgeRadius of 16
// gives a 32 by 32 badge, backed by 64 by 64 pixels at a ratio of 2, so it stays sharp on dense
// screens.
QPixmap badge(const QString &name, const QColor &color, double scale, qreal dpr)
{
    const int size = kSt.badgeRadius * 2;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setPen(palette::onPrimary.color());
    p.setFont(theme::font(kSt.badgeTextSize, QFont::Medium, scale));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1));
    return pm;
}

// Makes the clickable row used for both headers and choices; the CategoryRow role ties it to the
// colour, alignment and padding set in moneyRules.
QPushButton *flatRow(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    theme::setRole(button, theme::Role::CategoryRow);
    theme::setButtonVariant(button, theme::ButtonVariant::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

CategoryPickerSheet::CategoryPickerSheet(QWidget *context, AppStores &stores, QList<TransactionCategory> categories,
                                         QList<TransactionCategory> allCategories, QString direction,
                                         std::optional<QString> selectedId)
    : BottomSheet(context),
      _stores(stores),
      _categories(std::move(categories)),
      _allCategories(std::move(allCategories)),
      _direction(std::move(direction)),
      _selectedId(std::move(selectedId))
{
    setObjectName(QStringLiteral("categoryPicker"));
    setFullHeight(true);
    const double scale = ui::fontScale(context);

    fixedArea()->addWidget(_makeHeading(scale));

    _filterField = new SearchField(QStringLiteral("筛选项目..."), SearchField::Clear::None, this);
    _filterField->setObjectName(QStringLiteral("categoryFilter"));
    fixedArea()->addWidget(_filterField);

    _makeList(scale);

    // A row starts open when the current choice is one of its children.
    for (const TransactionCategory &c : _categories) {
        const QString id = c.id();
        bool open = false;
        // The OR keeps the row open once one child has matched, whatever children follow.
        for (const TransactionCategory &child : childrenOf(id))
            open = open || (_selectedId && child.id() == *_selectedId);
        _expanded.insert(id, open);
    }

    connect(_filterField, &QLineEdit::textChanged, this, &CategoryPickerSheet::setFilter);
    // The sheet can be gone by the time the detached task runs, so the task holds a guarded
    // pointer and tests it before the call.
    connect(_newButton, &QPushButton::clicked, this, [guard = QPointer<CategoryPickerSheet>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->createNewCategory();
            },
            QStringLiteral("CategoryPickerSheet.create"));
    });
    // This must come last: it needs the list, the no-match label and the open states prepared
    // above.
    rebuildList();
}

// The lists are taken by value and moved into the sheet, so later changes to the caller's lists do
// not reach it. The stores are held by reference and must outlive the sheet.
QCoro::Task<std::optional<TransactionCategory>> CategoryPickerSheet::pick(QWidget *context, AppStores &stores,
                                                                          QList<TransactionCategory> categories,
                                                                          QList<TransactionCategory> allCategories,
                                                                          QString direction,
                                                                          std::optional<QString> selectedId)
{
    auto *sheet = new CategoryPickerSheet(context, stores, std::move(categories), std::move(allCategories),
                                          std::move(direction), std::move(selectedId));
    std::optional<TransactionCategory> chosen = co_await BottomSheet::runAs<TransactionCategory>(sheet);
    co_return chosen;
}

// Scans the full list on each call and keeps its order; an empty result is what marks a category
// as choosable itself.
QList<TransactionCategory> CategoryPickerSheet::childrenOf(const QString &id) const
{
    QList<TransactionCategory> out;
    for (const TransactionCategory &c : _allCategories)
        if (c.parentId() == id)
            out.append(c);
    return out;
}

// Matching is case-sensitive and looks at the name and at direct children. With the filter 菜, a
// parent 饮食 stays because of its child 买菜. The test decides about the whole row: a kept row still
// lists all its children, and is not opened by the match.
bool CategoryPickerSheet::passesFilter(const TransactionCategory &category, const QList<TransactionCategory> &all,
                                       const QString &filter)
{
    if (filter.isEmpty() || category.name().contains(filter))
        return true;
    const QString id = category.id();
    for (const TransactionCategory &c : all)
        if (c.parentId() == id && c.name().contains(filter))
            return true;
    return false;
}

// Turns "#FF8800" into FF8800 and then into red 255, green 136, blue 0. Null, empty and malformed
// text gives the primary colour.
QColor CategoryPickerSheet::colorOf(const std::optional<QString> &text)
{
    const QColor fallback = palette::primary.color();
    if (!text || text->isEmpty())
        return fallback;
    QString hex = *text;
    hex.remove(QLatin1Char('#'));
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    // The length and digits are checked first because toUInt returns 0, which is black, for text
    // it cannot read, and would accept a short form such as FFF as 000FFF.
    if (!six.match(hex).hasMatch())
        return fallback;
    // Six digits leave the alpha byte at zero; this fromRgb overload ignores it and makes the
    // colour opaque.
    return QColor::fromRgb(QRgb(hex.toUInt(nullptr, 16)));
}

// Trimming makes a text of blanks count as the empty filter, which shows every row.
void CategoryPickerSheet::setFilter(const QString &text)
{
    _filter = text.trimmed();
    rebuildList();
}

// Repeats the test of rebuildList over _categories rather than reading _rows, because a hash does
// not keep the order of the rows.
QStringList CategoryPickerSheet::shownIds() const
{
    QStringList ids;
    for (const TransactionCategory &c : _categories)
        if (passesFilter(c, _allCategories, _filter))
            ids.append(c.id());
    return ids;
}

bool CategoryPickerSheet::isExpanded(const QString &topLevelId) const
{
    return _expanded.value(topLevelId, false);
}

// The state is recorded even when the row is filtered out and has no body; rebuildList applies it
// once the row returns.
void CategoryPickerSheet::setExpanded(const QString &topLevelId, bool expanded)
{
    _expanded.insert(topLevelId, expanded);
    if (QWidget *body = _bodies.value(topLevelId))
        body->setVisible(expanded);
}

// Gives null for an id that is filtered out, unknown, or a top-level category with children. A
// choice in a closed row still has its button.
QPushButton *CategoryPickerSheet::choiceButton(const QString &id) const
{
    return _choices.value(id);
}

// Makes the rows anew for the current filter. Open states survive because they are kept by id in
// _expanded and not in the widgets.
void CategoryPickerSheet::rebuildList()
{
    // Each body and its buttons are children of the row and go with it. Deletion waits for the
    // event loop, so the three maps are cleared at once to keep lookups from returning a dying
    // widget.
    for (QWidget *row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    _bodies.clear();
    _choices.clear();
    const double scale = ui::fontScale(this);
    const qreal dpr = devicePixelRatioF();
    for (const TransactionCategory &c : _categories) {
        if (!passesFilter(c, _allCategories, _filter))
            continue;
        const QString id = c.id();
        const QString name = c.name();
        const QColor color = colorOf(c.color());
        auto *row = new QWidget(_list);
        row->setObjectName(QStringLiteral("categoryRow:") + id);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPushButton *header = flatRow(name, row);
        header->setObjectName(QStringLiteral("categoryHeader:") + id);
        header->setIcon(QIcon(badge(name, color, scale, dpr)));
        header->setIconSize(QSize(kSt.badgeRadius * 2, kSt.badgeRadius * 2));
        header->setFont(theme::font(kSt.value, scale));
        column->addWidget(header);

        QWidget *body = _makeChoices(c, id, color, row);
        body->setVisible(_expanded.value(id, false));
        column->addWidget(body);
        // The state is read at the click, not captured, so the toggle stays right after
        // setExpanded was called from elsewhere.
        connect(header, &QPushButton::clicked, this, [this, id] { setExpanded(id, !isExpanded(id)); });
        _listLayout->addWidget(row);
        _rows.insert(id, row);
        _bodies.insert(id, body);
    }
    _noMatch->setVisible(_rows.isEmpty());
}

// The category's children, or the category itself when it has none; the
// current choice carries a check.
QWidget *CategoryPickerSheet::_makeChoices(const TransactionCategory &c, const QString &id, const QColor &color,
                                           QWidget *row)
{
    const QColor check = kSt.check.color();
    auto *body = new QWidget(row);
    auto *bodyLayout = new QVBoxLayout(body);
    // The indent equals the badge's width, 32 for a radius of 16, so choices sit further in than
    // their header.
    bodyLayout->setContentsMargins(kSt.badgeRadius * 2, 0, 0, 0);
    bodyLayout->setSpacing(0);
    QList<TransactionCategory> choices = childrenOf(id);
    const bool leaf = choices.isEmpty();
    // A category without children becomes the single choice in its own body, so opening its row
    // still gives something to click.
    if (leaf)
        choices.append(c);
    for (const TransactionCategory &choice : choices) {
        const QString choiceId = choice.id();
        QPushButton *button = flatRow(choice.name(), body);
        button->setObjectName(QStringLiteral("categoryChoice:") + choiceId);
        if (!leaf) {
            button->setIcon(icons::icon(icons::Icon::Label, color));
            button->setIconSize(QSize(kSt.childIconSize, kSt.childIconSize));
        }
        const bool selected = _selectedId && choiceId == *_selectedId;
        button->setProperty("selected", selected);
        if (selected) {
            // This must follow the label icon above, which it replaces. A leaf has no label icon,
            // so it shows an icon only when selected.
            button->setIcon(icons::icon(icons::Icon::Check, check));
            button->setIconSize(QSize(kSt.childIconSize, kSt.childIconSize));
        }
        // The category is captured by value because the local list is gone when the click arrives.
        connect(button, &QPushButton::clicked, this, [this, choice] { finish(QVariant::fromValue(choice)); });
        bodyLayout->addWidget(button);
        _choices.insert(choiceId, button);
    }
    return body;
}

// The title and 新增项目.
QWidget *CategoryPickerSheet::_makeHeading(double scale)
{
    auto *heading = new QWidget(this);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("选择收支项目"), heading);
    title->setFont(theme::font(kSt.pickerTitle, scale));
    row->addWidget(title, 1);
    // The constructor connects this button after the heading is built, so the member has to be set
    // here.
    _newButton = new QPushButton(icons::icon(icons::Icon::Add, palette::primary), QStringLiteral("新增项目"), heading);
    _newButton->setObjectName(QStringLiteral("newCategoryButton"));
    theme::setButtonVariant(_newButton, theme::ButtonVariant::Text);
    row->addWidget(_newButton);
    return heading;
}

// The list of categories and the text shown when the filter leaves none.
void CategoryPickerSheet::_makeList(double scale)
{
    // Rows go into a widget of their own, which leaves the no-match label beside it untouched when
    // they are rebuilt.
    _list = new QWidget(contentWidget());
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    content()->addWidget(_list);
    _noMatch = new QLabel(QStringLiteral("没有匹配的项目"), contentWidget());
    _noMatch->setObjectName(QStringLiteral("noMatchText"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setFont(theme::font(kSt.placeholder, scale));
    theme::setRole(_noMatch, theme::Role::CategoryNoMatch);
    content()->addWidget(_noMatch);
}

// Runs prompt, create, reload and finish in that order. The sheet can be destroyed during each
// wait, so self is tested before the sheet is used again.
QCoro::Task<void> CategoryPickerSheet::createNewCategory()
{
    QPointer<CategoryPickerSheet> self(this);
    // Any direction other than "expense" is worded as income: "expense" gives 新增支出项目, the rest
    // 新增收入项目.
    const QString title = QStringLiteral("新增")
        + (_direction == QLatin1String("expense") ? QStringLiteral("支出") : QStringLiteral("收入"))
        + QStringLiteral("项目");
    const std::optional<QString> name =
        co_await showTextPrompt(this, title, QStringLiteral("项目名称，如：买菜"), QStringLiteral("创建"));
    if (!name || !self)
        co_return;
    // Taken while the sheet is known to exist; the steps below then need no member, and creation
    // goes on even if the sheet closes meanwhile.
    AppStores &stores = _stores;
    const QString direction = _direction;
    std::optional<TransactionCategory> created;
    try {
        auto reply = co_await stores.transactions().createTransactionCategory(*name, direction);
        created = std::move(reply);
    } catch (const std::exception &e) {
        // A failed create leaves an open sheet as it was, so the user can try again or pick
        // another category.
        if (self)
            showSnackBar(self, QStringLiteral("创建失败: ") + AppError::from(e));
        co_return;
    }
    // The store reloads before the sheet finishes, so whoever awaits the choice resumes after that
    // request. It also runs when the sheet has closed, since the category was created all the
    // same.
    auto reload = RequestScope::call(self.data(), [&] { return stores.transactions().loadCategories(); });
    co_await std::move(reload);
    // The sheet's own lists do not gain the new category, so the created record is returned
    // directly.
    if (self && created)
        self->finish(QVariant::fromValue(*created));
}
