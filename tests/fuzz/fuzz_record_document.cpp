// SPDX-License-Identifier: GPL-3.0-or-later
// A cloud document, as the REST API delivers it, read into a typing record.
#include "cloud/firestore/RestValue.h"
#include "typing/TypingRecord.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const FieldMap fields = RestValue::fieldsFromJson(QJsonDocument::fromJson(input).object());
    if (const std::optional<TypingRecord> record = TypingRecord::fromDocument(fields))
        (void)record->documentData();
    return 0;
}
