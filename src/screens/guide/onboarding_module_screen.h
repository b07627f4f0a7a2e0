#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

// "分模块了解": the three module tours to pick from. Pushed as a page; a card
// closes it with that module's id, back closes it without one.
class OnboardingModuleScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingModuleScreen(QWidget *parent = nullptr);
    ~OnboardingModuleScreen() override;

    // The chosen module's id once a card closed the page.
    std::optional<QString> result() const { return _result; }

    // Pushes the page over `context`'s page and yields the chosen id; none when
    // the page was left by back or destroyed, or there is no navigator.
    static QCoro::Task<std::optional<QString>> open(QWidget *context);

Q_SIGNALS:
    void moduleChosen(const QString &moduleId);
    // Once, when the page closes for any reason (from the destructor at the latest).
    void closed();

private:
    void leave(std::optional<QString> moduleId);

    std::optional<QString> _result;
    bool _closed = false;
};
