#include "app_api.h"

QJsonObject AppApi::defaultVersionInfo()
{
    return QJsonObject{
        {QStringLiteral("latest"), QStringLiteral(QUILLMOSS_VERSION)},
        {QStringLiteral("min"), QStringLiteral("0.0.0")},
        {QStringLiteral("force"), false},
        {QStringLiteral("notes"), QString()},
        {QStringLiteral("url"), QJsonObject()},
    };
}

void AppApi::addRoutes(DevRouter &router)
{
    router.add(
        "GET", "/app/version", [](const DevContext &) { return devapi::json(200, defaultVersionInfo()); },
        DevRouter::Access::Public);
}
