#pragma once

#include "widgets/ui_error_view_style.h"

#include <QWidget>

// Stands in for a part of the screen that failed to build.
class UiErrorView : public QWidget {
    Q_OBJECT
public:
    UiErrorView(const QString &description, const QString &stack, QWidget *parent = nullptr,
                const theme::UiErrorViewStyle &st = st::uiErrorView);
    QString text() const { return _text; }

private:
    QString _text;
};
