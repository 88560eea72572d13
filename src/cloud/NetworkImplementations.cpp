// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/NetworkImplementations.h"

#include "base/NetworkModule.h"
#include "cloud/firestore/RestTransport.h"
#include "cloud/identity/FirebaseIdentityClient.h"
#include "cloud/identity/SignedOutIdentityClient.h"
#include "cloud/network/BoundedNetworkAccessManager.h"
#include "cloud/signin/OAuthSignInClient.h"
#include "cloud/updater/UpdateFeedSource.h"
#include "platform/linux/NetworkInformationReachability.h"

#include <QCoreApplication>

#include <cstring>
#include <QPointer>

namespace {

// Supplies the network classes behind five interfaces and registers a function for each as its
// built-in default. Installing stores only function pointers, so these functions make their
// objects when a default is first asked for. The exported entry point compares build tokens before
// it installs anything, so a mismatch leaves the defaults untouched.
class DownloadedFeed final : public UpdateFeedSource {
public:
    QCoro::Task<FeedDownload::Result> fetch(QUrl url) override
    {
        return FeedDownload::fetch(BoundedNetworkAccessManager::current(), std::move(url));
    }
};

IdentityClient& configuredIdentityClient()
{
    // Asked anew at each call, so the choice is not fixed at installation; without a client for
    // the backend, the shared signed-out one is returned.
    if (FirebaseIdentityClient* client = FirebaseIdentityClient::ofConfiguredBackend())
        return *client;
    return SignedOutIdentityClient::shared();
}

SignInClient& browserSignIn()
{
    // Made again if an application object that owned it has gone.
    static QPointer<OAuthSignInClient> client;
    // The application object is the parent and deletes the client with itself, which clears the
    // QPointer.
    if (!client)
        client = new OAuthSignInClient(QCoreApplication::instance());
    return *client;
}

DocumentTransport& restTransport()
{
    static RestTransport transport;
    return transport;
}

UpdateFeedSource& downloadedFeed()
{
    static DownloadedFeed source;
    return source;
}

NetworkReachability& systemNetworkState()
{
    // Allocated and never deleted, so no static destructor runs for it at process exit, unlike the
    // function-local objects above.
    static NetworkInformationReachability* const builtIn = new NetworkInformationReachability;
    return *builtIn;
}

} // namespace

namespace NetworkImplementations {

void install()
{
    IdentityClient::processDefault().setBuiltIn(&configuredIdentityClient);
    SignInClient::processDefault().setBuiltIn(&browserSignIn);
    DocumentTransport::processDefault().setBuiltIn(&restTransport);
    UpdateFeedSource::processDefault().setBuiltIn(&downloadedFeed);
    NetworkReachability::processDefault().setBuiltIn(&systemNetworkState);
    NetworkModule::markInstalled();
}

} // namespace NetworkImplementations

bool tallyra_install_network_implementations(const char* programBuild)
{
    // Another build's classes may differ from this one's in layout.
    if (std::strcmp(programBuild, TALLYRA_BUILD_TOKEN) != 0)
        return false;
    NetworkImplementations::install();
    return true;
}
