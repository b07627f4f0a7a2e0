#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QRgb>
#include <QString>
#include <QStringList>

// Display helpers of task statuses and priorities, built from the enum tables.

// The status wire values in declaration order.
extern const QStringList kTaskStatusOrder;
// Each status wire value with its label, in the same order.
extern const QList<QPair<QString, QString>> kTaskStatusLabels;

// By the value's text form; any unknown value reads as "pending".
QString taskStatusLabel(const QJsonValue &status);
QRgb taskStatusColor(const QJsonValue &status);
// By the value's text form; any unknown value (null included) reads as "medium".
QRgb taskPriorityColor(const QJsonValue &priority);
