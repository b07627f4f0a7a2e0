#include "providers/app_stores.h"

#include "providers/auth_provider.h"

AppStores::AppStores(Preferences &preferences, std::unique_ptr<AuthProvider> auth, QObject *parent)
    : QObject(parent), _preferences(preferences), _auth(std::move(auth))
{
}

AppStores::~AppStores() = default;
