// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <optional>

class AuthManager;

// "tallyra account | signin | signout": asks the running Tallyra, over the
// single-instance hand-over, who is signed in, to sign in or to sign out.
namespace AccountCommand {

// Whether `verb` is one of the three commands.
bool takes(const QString& verb);
QStringList usageLines();

// The command's side: sends the verb to the running instance and prints its
// answer. Exit codes: 0 done, 1 not running or the instance could not do it.
int run(const QString& verb);

// The running instance's side: answers the requests run() sends, through an
// AuthManager of its own made on first use.
class Responder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Responder)

public:
    explicit Responder(QObject* parent = nullptr);
    ~Responder() override;

    // The answer to a request, or none when `arguments` are no such request.
    std::optional<QByteArray> answer(const QStringList& arguments);

private:
    AuthManager& manager();
    AuthManager* m_manager = nullptr;
};

} // namespace AccountCommand
