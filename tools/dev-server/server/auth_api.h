#pragma once

#include "dev_router.h"

class DevStore;

// Sign-in, the account and its avatar, device registrations and feedback.
class AuthApi {
public:
    // In test mode a requested verification code is echoed in the reply's "code".
    AuthApi(DevStore &store, bool testMode) : _store(store), _testMode(testMode) {}

    void addRoutes(DevRouter &router);

private:
    RestReply login(const DevContext &c);
    RestReply registerUser(const DevContext &c);
    RestReply sendSms(const DevContext &c);
    RestReply smsLogin(const DevContext &c);
    RestReply refresh(const DevContext &c);
    RestReply me(const DevContext &c);
    RestReply updateMe(const DevContext &c);
    RestReply deleteMe(const DevContext &c);
    RestReply changePassword(const DevContext &c);
    RestReply registerDevice(const DevContext &c);
    RestReply listDevices(const DevContext &c);
    RestReply deactivateDevice(const DevContext &c);
    RestReply feedback(const DevContext &c);
    RestReply uploadAvatar(const DevContext &c);
    RestReply avatarFile(const DevContext &c);

    // The sign-in reply: a new session bound to the device the headers name.
    RestReply signedIn(const QString &userId, const RestRequest &request, bool newUser);
    // A code in "X-Verification-Code" sent to the user's bound phone.
    bool verifiedByPhone(const DevContext &c);

    DevStore &_store;
    bool _testMode;
};
