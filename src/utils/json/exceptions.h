#pragma once

#include <QString>

#include <stdexcept>

// The failures that cross layers. Each what() text starts with a fixed type name,
// so AppError::from can classify errors that only survive as text.
class QuillMossError : public std::runtime_error {
public:
    QuillMossError(const char *kind, const QString &message)
        : std::runtime_error(std::string(kind) + ": " + message.toStdString()), _message(message)
    {}
    const QString &message() const noexcept { return _message; }

private:
    QString _message;
};

// The HTTP client's own failure: no connection, reset, refused, aborted.
class NetworkError : public QuillMossError {
public:
    explicit NetworkError(const QString &message) : QuillMossError("ClientException", message) {}
};

// A whole-request time-out.
class TimeoutError : public QuillMossError {
public:
    explicit TimeoutError(const QString &message) : QuillMossError("TimeoutException", message) {}
};

// A request whose owner went before its answer came: nobody is left to tell.
class CancelledError : public QuillMossError {
public:
    explicit CancelledError(const QString &message) : QuillMossError("CancelledException", message) {}
};

// A reply or stored text that does not parse (JSON or other).
class FormatError : public QuillMossError {
public:
    explicit FormatError(const QString &message) : QuillMossError("FormatException", message) {}
};

// An operation that belongs to a user found no one signed in.
class NotSignedInError : public QuillMossError {
public:
    explicit NotSignedInError(const QString &message) : QuillMossError("NotSignedInError", message) {}
};

// A request the server rejected; the message is the user text of its status.
class ApiFailure : public QuillMossError {
public:
    ApiFailure(int status, const QString &message) : QuillMossError("ApiFailure", message), _status(status) {}
    int status() const noexcept { return _status; }

private:
    int _status;
};

// A failure of the local SQLite cache.
class DatabaseError : public QuillMossError {
public:
    // What a caller can do about it: try again later when another connection
    // holds a lock; nothing for a file that is not a database or is damaged;
    // make room when the disk is full.
    enum class Kind { other, locked, broken, full };

    explicit DatabaseError(const QString &message, Kind kind = Kind::other)
        : QuillMossError("DatabaseError", message), _kind(kind)
    {}
    Kind kind() const noexcept { return _kind; }
    bool isLocked() const noexcept { return _kind == Kind::locked; }

private:
    Kind _kind;
};
