// SPDX-License-Identifier: GPL-3.0-or-later
// REST field values: read, and what was read written again.
#include "cloud/firestore/RestValue.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const FieldMap fields = RestValue::fieldsFromJson(QJsonDocument::fromJson(input).object());
    for (const FieldValue& value : fields) {
        if (!RestValue::problemWriting(value))
            (void)RestValue::toJson(value);
    }
    return 0;
}
