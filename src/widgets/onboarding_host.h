#pragma once

#include <QWidget>

class Navigator;

// The guide's overlay above every page and dialog. Hidden, and so transparent to
// input, while no guide step is shown.
class OnboardingHost : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingHost(Navigator *navigator, QWidget *parent = nullptr);

private:
    Navigator *_navigator;
};
