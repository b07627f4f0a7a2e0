/*
 * Turns the version-check reply into an UpdateInfo and answers what this build needs from it.
 * fromJson converts each member separately, so one badly typed member leaves the others intact.
 * The query methods then look up platformKey in the maps or compare the running version with the
 * stored texts.
 */
#include "models/update_info.h"

#include "config/app_version.h"
#include "models/version.h"
#include "utils/json/json_value.h"

#include <cmath>

namespace {

// A JSON number without a fraction that fits in 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 9.0e15 lies just below 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, and it keeps the cast in range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<qint64> sizeValue(const QJsonValue &value)
{
    if (const auto whole = wholeNumber(value))
        return whole;
    bool ok = false;
    const qint64 parsed = jsonTextForm(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

}  // namespace

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json)
{
    UpdateInfo info;
    info.latest = jStr(json.value(QStringLiteral("latest")), QStringLiteral("0.0.0"));
    info.min = jStr(json.value(QStringLiteral("min")), QStringLiteral("0.0.0"));
    // Only a JSON true forces the update; the number 1 or a text reads as false.
    info.force = json.value(QStringLiteral("force")).isBool() && json.value(QStringLiteral("force")).toBool();
    info.notes = jStr(json.value(QStringLiteral("notes")));

    // "url" first: a single size applies to the platforms it names.
    const QJsonValue url = json.value(QStringLiteral("url"));
    if (url.isObject()) {
        const QJsonObject urls = url.toObject();
        for (auto it = urls.begin(); it != urls.end(); ++it)
            info.urls.insert(it.key(), jStr(it.value()));
    }

    const QJsonValue size = json.value(QStringLiteral("size"));
    if (size.isObject()) {
        const QJsonObject sizes = size.toObject();
        for (auto it = sizes.begin(); it != sizes.end(); ++it)
            info.sizes.insert(it.key(), sizeValue(it.value()));
    } else if (const auto single = wholeNumber(size)) {
        // With urls for two platforms and a size of 500, both get 500; without urls the single
        // size is dropped.
        for (auto it = info.urls.keyBegin(); it != info.urls.keyEnd(); ++it)
            info.sizes.insert(*it, *single);
    }
    return info;
}

std::optional<QString> UpdateInfo::urlFor() const
{
    const QString url = urls.value(platformKey);
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<qint64> UpdateInfo::sizeFor() const
{
    return sizes.value(platformKey, std::nullopt);
}

bool UpdateInfo::hasUpdate() const
{
    return compareVersions(appVersion, latest) < 0;
}

bool UpdateInfo::isForced() const
{
    // A missing "min" stays "0.0.0", which no version is below, so it forces nothing by itself.
    return force || compareVersions(appVersion, min) < 0;
}
