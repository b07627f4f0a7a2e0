#pragma once

#include <QString>

#include <optional>

// The signed-in session the request code reads: the bearer token and the user id.
// `AuthProvider` owns one and keeps it in step with its state; a test makes its own.
// The newest live session is the current one; when it goes, the one before it is
// current again. Without any, requests carry no token. UI thread only.
class Session {
public:
    Session();
    explicit Session(std::optional<QString> token, std::optional<QString> userId = std::nullopt);
    ~Session();

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const std::optional<QString> &token() const { return _token; }
    const std::optional<QString> &userId() const { return _userId; }
    // A token that is present and not empty.
    bool hasToken() const { return _token && !_token->isEmpty(); }

    void setToken(std::optional<QString> token) { _token = std::move(token); }
    void setUserId(std::optional<QString> userId) { _userId = std::move(userId); }
    // Signed out: neither token nor user id.
    void clear();

    // The session requests read; a signed-out one when none lives.
    static const Session &current();

private:
    struct Unlisted {};
    explicit Session(Unlisted);

    std::optional<QString> _token;
    std::optional<QString> _userId;
};
