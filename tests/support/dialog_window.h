#pragma once

#include <QApplication>
#include <QWidget>

namespace test {

// The first visible dialog of type D that `window` owns, or null.
template <typename D>
D *openDialog(const QWidget *window)
{
    for (D *dialog : window->findChildren<D *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// The first visible dialog of type D anywhere: a window of its own or a layer
// of one.
template <typename D>
D *anyOpenDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<D *>(window); dialog && dialog->isVisible())
            return dialog;
        if (D *dialog = openDialog<D>(window))
            return dialog;
    }
    return nullptr;
}

}  // namespace test
