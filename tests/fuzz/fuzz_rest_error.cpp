// SPDX-License-Identifier: GPL-3.0-or-later
// Error answers of the REST API: the first two bytes choose the network
// error and the HTTP status, the rest is the body.
#include "cloud/firestore/RestError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto network = QNetworkReply::NetworkError(data[0] < 10 ? 0 : data[0]);
    const int status = 100 + data[1] * 2;
    const auto body
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const DocumentStoreError error
        = RestError::fromResponse(network, QStringLiteral("network"), status, body);
    (void)error.what();
    return 0;
}
