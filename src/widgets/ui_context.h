/*
 * Feeds the width of a widget's top-level window to UiConfig, so the sizes follow the window and
 * not the widget; a null context counts as width 0.
 */
#pragma once

#include "config/ui_config.h"

#include <QWidget>

// UiConfig read from the window a widget stands in.
namespace ui {

inline int windowWidth(const QWidget *context)
{
    // A widget without a parent is its own window.
    return context ? context->window()->width() : 0;
}

inline double fontScale(const QWidget *context)
{
    return UiConfig::fontScale(windowWidth(context));
}

inline int padding(const QWidget *context)
{
    return UiConfig::getPadding(windowWidth(context));
}

inline int buttonHeight(const QWidget *context)
{
    return UiConfig::getButtonHeight(windowWidth(context));
}

inline int cardMargin(const QWidget *context)
{
    return UiConfig::getCardMargin(windowWidth(context));
}

}  // namespace ui
