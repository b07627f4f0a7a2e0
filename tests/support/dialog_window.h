#pragma once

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

}  // namespace test
