// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/DocumentTransport.h"

// The document store's requests over HTTP, through the process's one
// BoundedNetworkAccessManager, each bounded by its limits.
class RestTransport final : public DocumentTransport {
public:
    QCoro::Task<QByteArray> send(Request request) override;
};
