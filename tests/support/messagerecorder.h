#pragma once

#include "client/base/view.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <vector>

namespace vctest {

struct ShownBox {
    QString text;
    vc::MsgIcon icon;
    vc::MsgButtons buttons;
    QString caption;
};

struct ShownBalloon {
    QString title;
    QString text;
    int seconds;
};

// The message boxes and balloons of any view, recorded instead of shown: their
// texts (a balloon as "title|text") and everything they were shown with. A yes/no
// box gets `answer` (no unless a test says otherwise), any other box Ok. `View` is the view
// interface the fake implements (it derives from vc::MessageView).
template <typename View = vc::MessageView> class MessageRecorder : public View {
public:
    vc::MsgResult answer = vc::MsgResult::No;
    QStringList boxes;
    QStringList balloons;
    std::vector<ShownBox> shownBoxes;
    std::vector<ShownBalloon> shownBalloons;

    vc::MsgResult messageBox(const QString& text, vc::MsgIcon icon, vc::MsgButtons buttons,
                             const QString& caption) override {
        boxes << text;
        shownBoxes.push_back({text, icon, buttons, caption});
        return buttons == vc::MsgButtons::YesNo ? answer : vc::MsgResult::Ok;
    }
    void balloon(const QString& title, const QString& text, int seconds) override {
        balloons << title + QLatin1Char('|') + text;
        shownBalloons.push_back({title, text, seconds});
    }

    // Each box as "caption|text".
    QStringList captionedBoxes() const {
        QStringList out;
        for (const ShownBox& b : shownBoxes)
            out << b.caption + QLatin1Char('|') + b.text;
        return out;
    }
};

} // namespace vctest
