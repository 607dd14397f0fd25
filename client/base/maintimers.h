#pragma once

#include <QTimer>

namespace vc {

// Every timer of the main window, by its name and interval, all stopped at
// start. Handlers stop their own timer where a timer runs only once.
struct MainTimers {
    QTimer mainshow;
    QTimer webtime;
    QTimer statuscheck;
    QTimer datecheck;
    QTimer vercheck;
    QTimer dialupcheck;
    QTimer dialupstatus;
    QTimer rast12;
    QTimer Timer2;
    QTimer autodialstatus;
    QTimer autochangeline;
    QTimer onechangetime;
    QTimer Timer1;
    QTimer gametime;

    MainTimers() {
        const struct {
            QTimer* timer;
            const char* name;
            int ms;
        } table[] = {
            {&mainshow, "mainshow", 100},
            {&webtime, "webtime", 10000},
            {&statuscheck, "statuscheck", 218000},
            {&datecheck, "datecheck", 900000},
            {&vercheck, "vercheck", 15000},
            {&dialupcheck, "dialupcheck", 17000},
            {&dialupstatus, "dialupstatus", 1000},
            {&rast12, "rast12", 4000},
            {&Timer2, "Timer2", 1000},
            {&autodialstatus, "autodialstatus", 20000},
            {&autochangeline, "autochangeline", 30000},
            {&onechangetime, "onechangetime", 15000},
            {&Timer1, "Timer1", 2000},
            {&gametime, "gametime", 2000},
        };
        for (const auto& t : table) {
            t.timer->setObjectName(QString::fromLatin1(t.name));
            t.timer->setInterval(t.ms);
        }
    }
    MainTimers(const MainTimers&) = delete;
    MainTimers& operator=(const MainTimers&) = delete;
};

} // namespace vc
