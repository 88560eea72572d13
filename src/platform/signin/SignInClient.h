#pragma once

class QUrl;

// The Google-account sign-in client, reduced to what the application shell
// needs of it: redirect URLs handed to the application go through handle().
class SignInClient {
public:
    virtual ~SignInClient() = default;

    // The process-wide shared client. Tests swap it with setShared() for the
    // length of one test; nullptr restores the built-in one.
    static SignInClient& shared();
    static void setShared(SignInClient* client);

    // Offers url to the client; returns whether it was a redirect the client
    // was waiting for.
    virtual bool handle(const QUrl& url) = 0;
};
