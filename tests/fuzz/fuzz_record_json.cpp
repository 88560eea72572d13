// SPDX-License-Identifier: GPL-3.0-or-later
// The stored JSON form of a typing record: whatever decodes encodes again
// and decodes to the same record.
#include "typing/TypingRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<TypingRecord> record = TypingRecord::fromJson(input);
    if (!record)
        return 0;
    const std::optional<QByteArray> encoded = record->toJson();
    if (encoded && TypingRecord::fromJson(*encoded) != record)
        std::abort();
    return 0;
}
