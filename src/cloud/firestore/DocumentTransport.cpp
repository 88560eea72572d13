// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/firestore/DocumentTransport.h"

#include "base/NetworkModule.h"
#include "cloud/firestore/DocumentStoreError.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies the process-wide transport: the one the network module installed, or else a fallback
// whose requests fail as unavailable.
class UnavailableTransport final : public DocumentTransport {
public:
    QCoro::Task<QByteArray> send(Request) override
    {
        throw DocumentStoreError::store(
            StoreErrorCode::unavailable, u"Tallyra's network module could not be loaded."_s);
        // Not reached, but a co_return makes send() a coroutine, so the error is raised where the
        // task is awaited, not at the call.
        co_return {};
    }
};

DocumentTransport& builtInTransport()
{
    if (DocumentTransport* fromModule
        = NetworkModule::installedBuiltIn(DocumentTransport::processDefault(), &builtInTransport))
        return *fromModule;
    static UnavailableTransport unavailable;
    return unavailable;
}

} // namespace

ProcessDefault<DocumentTransport>& DocumentTransport::processDefault()
{
    static ProcessDefault<DocumentTransport> slot(&builtInTransport);
    return slot;
}
