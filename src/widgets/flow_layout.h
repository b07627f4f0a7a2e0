/*
 * Declares a layout whose height depends on its width; both the height query and the real
 * placement run through arrange().
 */
#pragma once

#include "widgets/theme/metrics.h"

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps onto new lines, like words.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = theme::metrics::space8,
                        int lineSpacing = theme::metrics::space4);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Returns the height used, contents margins included. Items are moved only when apply is true.
    int arrange(const QRect &rect, bool apply) const;

    // Owned by the layout until takeAt() hands an item over.
    QList<QLayoutItem *> _items;
    int _spacing;
    int _lineSpacing;
};
