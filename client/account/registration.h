#pragma once

#include "client/account/accountform.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vc {

struct AppState;
struct DeployConfig;
class Identity;
class RouteTable;
class Tmysession;

// The four machine identifiers a registration carries.
struct MachineIds {
    QString usersid;
    QString usermac;
    QString userpcname;
    QString userosname;
};
MachineIds machineIdsOf(const RouteTable& routes, const Identity& machine);

// The registration window's texts, untrimmed, as the user left them.
struct RegistrationInput {
    bool agreed = false; // myagree
    QString yzmstr;      // the typed picture code
    QString UserID;
    QString Upassword;
    QString Upassword2;
    QString User_Mobile;
    QString Email_Address;
};

// The first failing check of a submit, in the window's order; none when the
// request may go. A failed check keeps the picture.
std::optional<FormRefusal> registrationRefusal(const RegistrationInput& input,
                                               const QString& yzmcode, bool vpnconnected,
                                               int langindex);
// The request's twelve fields in order, trimmed; the hidden contact fields go empty.
QList<FormField> registrationFields(const RegistrationInput& input, const MachineIds& ids);
FormOutcome registrationOutcome(const QString& reply, int langindex);
// Control name (the window's own for its caption) and text.
std::vector<std::pair<QString, QString>> registrationCaptions(int langindex);

struct RegistrationDeps {
    const DeployConfig& config;
    Tmysession& mysession;
    AppState& app;
    std::function<MachineIds()> machineIds;
    FormPost post = {};
};

// The registration window's submit.
class Registration {
public:
    explicit Registration(RegistrationDeps deps);

    // The window that is open, or nullptr once it closes.
    void attach(AccountFormView* view) { m_request.attach(view); }
    bool busy() const { return m_request.busy(); }
    void sButton1Click(const RegistrationInput& input, const QString& yzmcode);

private:
    RegistrationDeps d;
    FormRequest m_request;
};

} // namespace vc
