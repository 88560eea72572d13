// SPDX-License-Identifier: GPL-3.0-or-later
// The update feed: an RSS document from a server or a file.
#include "cloud/updater/Appcast.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Appcast feed = Appcast::parse(input);
    (void)feed.newest();
    return 0;
}
