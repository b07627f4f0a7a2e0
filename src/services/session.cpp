#include "services/session.h"

#include <QList>

namespace {

// Newest last. Sessions are few and live long, so a list is enough.
QList<Session *> &liveSessions()
{
    // Never destroyed: sessions that are statics may outlive any other static.
    static auto *sessions = new QList<Session *>;
    return *sessions;
}

}  // namespace

Session::Session()
{
    liveSessions().append(this);
}

Session::Session(std::optional<QString> token, std::optional<QString> userId)
    : _token(std::move(token)), _userId(std::move(userId))
{
    liveSessions().append(this);
}

Session::Session(Unlisted) {}

Session::~Session()
{
    liveSessions().removeOne(this);
}

void Session::clear()
{
    _token.reset();
    _userId.reset();
}

const Session &Session::current()
{
    static const Session signedOut{Unlisted{}};
    const QList<Session *> &sessions = liveSessions();
    return sessions.isEmpty() ? signedOut : *sessions.constLast();
}
