#include "widgets/person_picker.h"

#include "platform/app_timer.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "services/person_service.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"
#include "widgets/bottom_sheet.h"
#include "widgets/progress_spinner.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QString textOf(const QJsonObject &person, const char *key)
{
    return jStr(person.value(QLatin1String(key)));
}

// One dense row of the sheet: a checkbox row (several people) or an avatar row
// with a check at its end (one person), or the "不关联" row.
class PersonRow : public QAbstractButton {
public:
    enum class Kind { Check, Avatar, None };

    PersonRow(Kind kind, QString title, QString subtitle, bool selected, QWidget *parent)
        : QAbstractButton(parent), _kind(kind), _subtitle(std::move(subtitle)), _selected(selected)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title);
    }

    bool isSelected() const { return _selected; }
    QString subtitle() const { return _subtitle; }
    QSize sizeHint() const override { return {240, _subtitle.isEmpty() ? 48 : 56}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace theme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_selected && _kind != Kind::Check)
            p.fillRect(rect(), palette::primaryTint.color());
        else if (underMouse())
            p.fillRect(rect(), palette::text.withOpacity(0.04));

        int x = 8;
        const int cy = height() / 2;
        switch (_kind) {
        case Kind::Check: {
            const QRectF box(x + 3, cy - 9, 18, 18);
            if (_selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(palette::primary.color());
                p.drawRoundedRect(box, 2, 2);
                icons::icon(icons::Icon::Check, palette::onPrimary).paint(&p, box.toRect().adjusted(1, 1, -1, -1));
            } else {
                p.setPen(QPen(palette::textSecondary.color(), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
            }
            x += 24 + 16;
            break;
        }
        case Kind::Avatar: {
            p.setPen(Qt::NoPen);
            p.setBrush(palette::primaryTint.color());
            p.drawEllipse(QPointF(x + 18, cy), 18, 18);
            p.setPen(palette::primary.color());
            p.setFont(theme::font(14, QFont::Medium, ui::fontScale(this)));
            const QString initial = text().isEmpty() ? QStringLiteral("?") : text().left(1);
            p.drawText(QRectF(x, cy - 18, 36, 36), Qt::AlignCenter, initial);
            x += 36 + 16;
            break;
        }
        case Kind::None:
            icons::icon(icons::Icon::Block, palette::textHint).paint(&p, QRect(x + 8, cy - 10, 20, 20));
            x += 36 + 16;
            break;
        }

        const int trailing = _kind == Kind::Check ? 8 : 40;
        const int w = width() - x - trailing;
        p.setPen(palette::text.color());
        p.setFont(theme::font(metrics::fontBody, QFont::Normal, ui::fontScale(this)));
        const QFontMetrics fm(p.font());
        if (_subtitle.isEmpty()) {
            p.drawText(QRect(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, w));
        } else {
            p.drawText(QRect(x, cy - fm.height() - 1, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(text(), Qt::ElideRight, w));
            p.setPen(palette::textSecondary.color());
            p.setFont(theme::font(metrics::fontSmall, QFont::Normal, ui::fontScale(this)));
            const QFontMetrics sm(p.font());
            p.drawText(QRect(x, cy + 1, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(_subtitle, Qt::ElideRight, w));
        }
        if (_kind == Kind::Avatar && _selected)
            icons::icon(icons::Icon::Check, palette::primary).paint(&p, QRect(width() - 32, cy - 10, 20, 20));
    }

private:
    Kind _kind;
    QString _subtitle;
    bool _selected;
};

class PersonPickerSheet : public BottomSheet {
public:
    using Chosen = std::function<void(const QList<QJsonObject> &)>;

    PersonPickerSheet(QWidget *context, QList<QJsonObject> candidates, const QStringList &initialSelected, bool multi,
                      const QString &title, std::optional<QString> token, bool allowNone, Chosen onChosen)
        : BottomSheet(context, title),
          _candidates(std::move(candidates)),
          _multi(multi),
          _token(std::move(token)),
          _allowNone(allowNone),
          _onChosen(std::move(onChosen))
    {
        using namespace theme;
        setObjectName(QStringLiteral("personPickerSheet"));
        setFullHeight(true);
        for (const QString &id : initialSelected)
            if (!_selected.contains(id))
                _selected.append(id);

        if (_multi) {
            auto *confirm = new QPushButton(icons::icon(icons::Icon::Check, palette::primary), QStringLiteral("确定"));
            confirm->setObjectName(QStringLiteral("confirmButton"));
            setButtonVariant(confirm, ButtonVariant::Text);
            connect(confirm, &QPushButton::clicked, this, [this] { _commit(); });
            setHeaderTrailing(confirm);
        } else {
            auto *close = new QToolButton;
            close->setObjectName(QStringLiteral("closeButton"));
            close->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
            close->setProperty("variant", QStringLiteral("icon"));
            close->setToolTip(QStringLiteral("关闭"));
            connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
            setHeaderTrailing(close);
        }

        _query = new QLineEdit;
        _query->setObjectName(QStringLiteral("personSearch"));
        _query->setPlaceholderText(QStringLiteral("搜索姓名 / 公司 / 职位 / 电话"));
        _query->addAction(icons::icon(icons::Icon::Search, palette::textSecondary), QLineEdit::LeadingPosition);
        auto *searchRow = new QWidget;
        auto *searchLayout = new QHBoxLayout(searchRow);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        searchLayout->setSpacing(metrics::space8);
        searchLayout->addWidget(_query, 1);
        _spinner = new ProgressSpinner(16, 2, palette::primary, searchRow);
        _spinner->setObjectName(QStringLiteral("searchSpinner"));
        _spinner->hide();
        searchLayout->addWidget(_spinner);
        fixedArea()->addWidget(searchRow);
        fixedArea()->addSpacing(metrics::space8);

        _debounce.setSingleShot(true);
        connect(&_debounce, &AppTimer::timeout, this, [this] {
            startDetached([this] { return _runSearch(); }, QStringLiteral("person search"));
        });
        connect(_query, &QLineEdit::textChanged, this, [this] { _onQueryChanged(); });
        rebuild();
    }

    ~PersonPickerSheet() override { _debounce.stop(); }

private:
    void _onQueryChanged()
    {
        const QString q = _query->text().trimmed();
        _debounce.stop();
        if (q.isEmpty() || !_token || _token->isEmpty()) {
            _remoteResults.reset();
            _searching = false;
            rebuild();
            return;
        }
        _searching = true;
        rebuild();
        _debounce.start(PersonPicker::debounceMs);
    }

    QCoro::Task<void> _runSearch()
    {
        QPointer<PersonPickerSheet> self(this);
        const quint64 seq = ++_searchSeq;
        const QString q = _query->text().trimmed();
        PersonService &service = PersonService::instance();
        service.token = _token;
        QList<Person> found;
        try {
            found = co_await service.searchPersons(q);
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("PersonPicker: search failed: ") + QString::fromUtf8(e.what());
            if (self && seq == _searchSeq) {
                _searching = false;
                rebuild();
            }
            co_return;
        }
        if (!self || seq != _searchSeq)
            co_return;  // overtaken by a newer search, or the sheet is gone
        QList<QJsonObject> results;
        for (const Person &person : found)
            results.append(person.toJson());
        _remoteResults = std::move(results);
        _searching = false;
        rebuild();
    }

    static bool _matchesLocal(const QJsonObject &person, const QString &q)
    {
        for (const char *key : {"name", "company", "title", "phone"})
            if (textOf(person, key).toLower().contains(q))
                return true;
        return false;
    }

    QList<QJsonObject> _filtered() const
    {
        const QString q = _query->text().trimmed().toLower();
        if (q.isEmpty())
            return _candidates;
        if (_remoteResults)
            return *_remoteResults;
        QList<QJsonObject> rows;
        for (const QJsonObject &person : _candidates)
            if (_matchesLocal(person, q))
                rows.append(person);
        return rows;
    }

    std::optional<QJsonObject> _personById(const QString &id) const
    {
        if (_remoteResults)
            for (const QJsonObject &person : *_remoteResults)
                if (textOf(person, "id") == id)
                    return person;
        for (const QJsonObject &person : _candidates)
            if (textOf(person, "id") == id)
                return person;
        return std::nullopt;
    }

    void _select(const QString &id)
    {
        if (_multi) {
            if (_selected.contains(id))
                _selected.removeAll(id);
            else
                _selected.append(id);
            rebuild();
            return;
        }
        if (const auto person = _personById(id))
            _onChosen({*person});
        finish(id);
    }

    void _commit()
    {
        QList<QJsonObject> found;
        for (const QString &id : _selected)
            if (const auto person = _personById(id))
                found.append(*person);
        if (!found.isEmpty())
            _onChosen(found);
        finish(QStringList(_selected));
    }

    QWidget *_buildTile(const QJsonObject &person)
    {
        const QString id = textOf(person, "id");
        const QString name = textOf(person, "name");
        QStringList parts;
        for (const char *key : {"company", "title"})
            if (const QString t = textOf(person, key); !t.isEmpty())
                parts << t;
        auto *row = new PersonRow(_multi ? PersonRow::Kind::Check : PersonRow::Kind::Avatar, name,
                                  parts.join(QStringLiteral(" · ")), _selected.contains(id), contentWidget());
        row->setObjectName(QStringLiteral("personRow"));
        row->setProperty("personId", id);
        connect(row, &QAbstractButton::clicked, this, [this, id] { _select(id); });
        return row;
    }

    void rebuild()
    {
        using namespace theme;
        _spinner->setVisible(_searching);
        // Rows are rebuilt whole; the old ones go once control has left them.
        while (QLayoutItem *item = content()->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        if (!_multi && _allowNone) {
            auto *none = new PersonRow(PersonRow::Kind::None, QStringLiteral("不关联"), QString(), _selected.isEmpty(),
                                       contentWidget());
            none->setObjectName(QStringLiteral("noneRow"));
            connect(none, &QAbstractButton::clicked, this, [this] { finish(QString(QLatin1String(""))); });
            content()->addWidget(none);
        }
        const QList<QJsonObject> rows = _filtered();
        if (rows.isEmpty()) {
            auto *box = new QWidget(contentWidget());
            box->setObjectName(QStringLiteral("emptyEntry"));
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, metrics::space32, 0, metrics::space32);
            if (_searching) {
                layout->addWidget(new ProgressSpinner(20, 2, palette::primary, box), 0, Qt::AlignCenter);
            } else {
                auto *label = new QLabel(QStringLiteral("无匹配联系人"), box);
                label->setObjectName(QStringLiteral("emptyLabel"));
                QPalette pal = label->palette();
                pal.setColor(QPalette::WindowText, palette::textSecondary);
                label->setPalette(pal);
                layout->addWidget(label, 0, Qt::AlignCenter);
            }
            content()->addWidget(box);
        } else {
            for (const QJsonObject &person : rows)
                content()->addWidget(_buildTile(person));
        }
        content()->addStretch(1);
        for (int i = 0; i < content()->count(); ++i)
            if (QWidget *w = content()->itemAt(i)->widget())
                w->show();
    }

    QList<QJsonObject> _candidates;
    bool _multi;
    std::optional<QString> _token;
    bool _allowNone;
    Chosen _onChosen;
    QStringList _selected;
    QLineEdit *_query = nullptr;
    ProgressSpinner *_spinner = nullptr;
    AppTimer _debounce;
    std::optional<QList<QJsonObject>> _remoteResults;
    bool _searching = false;
    quint64 _searchSeq = 0;
};

}  // namespace

QCoro::Task<QList<Person>> PersonPicker::_ensureLoaded(AppStores &stores)
{
    PersonProvider &persons = stores.persons();
    const std::optional<QString> token = stores.auth().token();
    if (persons.loadedPersons().isEmpty() && token)
        co_await persons.loadPersons(token, stores.auth().userId(), false);
    co_return persons.loadedPersons();
}

QCoro::Task<std::optional<QVariant>> PersonPicker::open(QWidget *context, AppStores &stores, QStringList selected,
                                                        bool multi, QString title)
{
    QPointer<QWidget> caller(context);
    const QList<Person> loaded = co_await _ensureLoaded(stores);
    if (!caller)
        co_return std::nullopt;
    QList<QJsonObject> candidates;
    for (const Person &person : loaded)
        candidates.append(person.toJson());
    PersonProvider *persons = &stores.persons();
    auto *sheet = new PersonPickerSheet(caller, std::move(candidates), selected, multi, title, stores.auth().token(),
                                        !multi, [persons](const QList<QJsonObject> &people) {
                                            persons->upsertPersons(people);
                                        });
    std::optional<QVariant> value = co_await BottomSheet::run(sheet);
    co_return value;
}

QCoro::Task<std::optional<QStringList>> PersonPicker::pickMulti(QWidget *context, AppStores &stores,
                                                                QStringList selectedIds, QString title)
{
    const std::optional<QVariant> value = co_await open(context, stores, std::move(selectedIds), true, std::move(title));
    if (!value)
        co_return std::nullopt;
    co_return value->toStringList();
}

QCoro::Task<std::optional<QString>> PersonPicker::pickSingle(QWidget *context, AppStores &stores, QString currentId)
{
    QStringList selected;
    if (!currentId.isEmpty())
        selected << currentId;
    const std::optional<QVariant> value =
        co_await open(context, stores, selected, false, QStringLiteral("关联联系人（可选）"));
    if (!value)
        co_return std::nullopt;
    co_return value->toString();
}
