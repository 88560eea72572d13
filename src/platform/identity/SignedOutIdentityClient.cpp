/*
 * Only forwards the parent, leaving the user state to IdentityClient.
 */
#include "platform/identity/SignedOutIdentityClient.h"

SignedOutIdentityClient::SignedOutIdentityClient(QObject* parent)
    : IdentityClient(parent)
{
}
