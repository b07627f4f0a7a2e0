#pragma once

#include <QObject>

#include <memory>

class AuthProvider;
class Preferences;

// The shared stores every screen reads, created once for the process. The signed-in
// state is made by start-up; the others on first lookup.
class AppStores : public QObject {
    Q_OBJECT
public:
    AppStores(Preferences &preferences, std::unique_ptr<AuthProvider> auth, QObject *parent = nullptr);
    ~AppStores() override;

    Preferences &preferences() const { return _preferences; }
    AuthProvider &auth() const { return *_auth; }

private:
    Preferences &_preferences;
    std::unique_ptr<AuthProvider> _auth;
};
