/*
 * Merges a dialog's finished and destroyed signals into one queued done signal; the first code
 * wins, so deletion after acceptance still reports Accepted.
 */
#include "widgets/dialog_outcome.h"

#include <QDialog>

DialogOutcome::DialogOutcome(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, &DialogOutcome::finish);
    connect(dialog, &QObject::destroyed, this, [this] { finish(QDialog::Rejected); });
}

void DialogOutcome::finish(int code)
{
    if (_sent)
        return;
    _sent = true;
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT done(code); }, Qt::QueuedConnection);
}
