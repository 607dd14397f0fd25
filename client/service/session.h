#pragma once

#include "client/service/endpoints.h"

#include <QString>
#include <mutex>
#include <type_traits>

namespace vc {

// How the line list of the login came back; the main window's status line says
// when it brought no lines.
enum class LineListOutcome { Loaded, Failed, Empty };

// Every value of the logged-in session; field names follow the service's keys.
struct SessionFields {
    // From the login boxes and the derived codes.
    QString loginuser;
    QString loginpass;
    QString checkcode;
    QString viewstr;
    QString connectcode;

    // From the seed domain check and the configuration check.
    QString userpeerip;
    QString localiprange;
    QString domainnameip;
    QString netversion;
    QString netversionid;
    QString remindonoff;
    QString webdomainname;
    QString web2domainname;
    QString sysdomainname;
    QString sys2domainname;
    QString ipdomainname;
    QString wapdomainname;
    QString sysdomainname2;
    QString ipqueryonoff;
    QString autoiponoff;
    int aiareaindex = 0;
    int gfareaindex = 0;
    QString autogameonoff;
    QString downwebsite;
    QString gamewebpre;
    QString gamewebpage;
    QString gamewebpage2;
    QString leftbtn1txt;
    QString leftbtn1url;
    QString leftbtn2txt;
    QString leftbtn2url;
    QString leftbtn3txt;
    QString leftbtn3url;
    QString leftbtn4txt;
    QString leftbtn4url;
    QString statusprompt;
    QString norealnotime;
    QString yesrealnotime;
    QString noreal;
    QString advset;

    // From the user check, refreshed by the account re-check.
    QString id;
    QString expire;
    QString useup;
    QString realnamevalue;
    QString remainstr;
    QString statusvalue;
    QString delrequestvalue;
    QString exceedsim;

    // The tunnel's remote address as the service reports it.
    QString ipremote;
    // The answer of the update window.
    QString updatechoice;
    // Not the service's: set once the login has chosen the hosts, after which a late
    // answer of the seed domain check changes nothing.
    bool hostsSettled = false;
    // The line list request of the login.
    LineListOutcome linelistoutcome = LineListOutcome::Loaded;
};

// The session record. Worker threads read host values and write the account
// fields while the UI thread replaces hosts, so every access goes through one
// lock and a reader always sees a whole value.
class Tmysession {
public:
    Tmysession() = default;
    Tmysession(const Tmysession&) = delete;
    Tmysession& operator=(const Tmysession&) = delete;

    template <class T> T value(T SessionFields::*field) const {
        std::lock_guard lock(mutex_);
        return fields_.*field;
    }
    template <class T> void setValue(T SessionFields::*field, std::type_identity_t<T> v) {
        std::lock_guard lock(mutex_);
        fields_.*field = std::move(v);
    }

    // Several values read or written together, e.g. the keys of one reply.
    // The function must not block or touch the session again.
    template <class F> decltype(auto) update(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(fields_);
    }
    SessionFields snapshot() const {
        std::lock_guard lock(mutex_);
        return fields_;
    }

    // The placeholder values, taken together.
    HostValues hosts() const;
    // A template made concrete with the current hosts.
    QString address(const QString& addressTemplate) const;

private:
    mutable std::mutex mutex_;
    SessionFields fields_;
};

} // namespace vc
