/*
 * Declares a page whose text is available without an instance and whose labels are remembered with
 * their unscaled sizes, so they can be restyled when the font scale changes.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// "隐私政策": fixed text only; the back button closes it.
class PrivacyPolicyScreen : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString title;
        QStringList items;
    };

    explicit PrivacyPolicyScreen(QWidget *parent = nullptr);

    static const QString &updatedLine();
    static const QList<Section> &sections();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ScaledLabel {
        // Becomes null if the label is deleted, and applyMetrics() then skips the entry.
        QPointer<QLabel> label;
        int pixelSize;
        QString text;
        bool paragraph;  // body text with its line height
    };

    void section(const Section &section);
    QLabel *addLabel(const QString &text, int pixelSize, bool paragraph);
    void applyMetrics();

    QVBoxLayout *_column;
    QList<ScaledLabel> _labels;
    // Zero here and -1 below stand for nothing applied yet, so the first applyMetrics() call sets
    // both.
    double _fontScale = 0;
    int _padding = -1;
};
