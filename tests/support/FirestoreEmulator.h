// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/firestore/AccessTokenProvider.h"
#include "cloud/firestore/FieldValue.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class DocumentStore;

// An access token provider that hands out a fixed token (or none).
class FixedTokenProvider final : public AccessTokenProvider {
public:
    explicit FixedTokenProvider(std::optional<QString> token)
        : m_token(std::move(token))
    {
    }
    QCoro::Task<std::optional<QString>> idToken() override;

private:
    std::optional<QString> m_token;
};

// The Firestore emulator of the `firestore` fixture, seen through one project
// of its own: test programs that run at the same time use different project
// ids and never see each other's documents. Reads and writes made here use the
// emulator's owner credential and so pass by the security rules.
class FirestoreEmulator final {
public:
    // Fails the test when the fixture is not running.
    explicit FirestoreEmulator(QString projectId);

    // host:port of the emulator.
    static QString host();
    // A document store of `projectId` that talks to another server (a fake
    // one, or a closed port) as it would to an emulator there.
    static std::unique_ptr<DocumentStore> storeAt(
        const QString& hostAndPort, const QString& projectId);
    // Hands out the emulator's owner credential, which the rules let through.
    static std::shared_ptr<AccessTokenProvider> ownerToken();

    const QString& projectId() const { return m_projectId; }

    // Deletes every document of this project (and of no other).
    void reset() const;
    // A document's REST "fields" as stored; none when it does not exist.
    std::optional<QJsonObject> rawFields(const QString& path) const;
    // The same, read into field values.
    std::optional<FieldMap> fields(const QString& path) const;
    // The document paths of a collection, in the emulator's order.
    QStringList documentPaths(const QString& collectionPath) const;
    // Makes the document exactly `fields`.
    void put(const QString& path, const FieldMap& fields) const;

    // Points the process's backend configuration, and so the default
    // DocumentStore, at this project; the default store gets the owner
    // credential unless `tokens` gives another provider (or nullptr for none).
    void useAsDefault(std::shared_ptr<AccessTokenProvider> tokens = ownerToken()) const;

private:
    QString documentsUrl() const;

    QString m_projectId;
};
