// Every caption of every window fits its control, in each interface language, at
// the windows' fixed sizes: the text's width (QFontMetrics of the control's own
// font) against the room the style gives it, and no caption over a neighbour.

#include "client/app/ui/mainwindow.h"
#include "client/games/ui/gamewindow.h"
#include "client/lines/ui/lineheader.h"
#include "client/lines/ui/linelistview.h"
#include "client/lines/ui/linepanel.h"
#include "client/lines/ui/speedtestwindow.h"
#include "client/login/rememberedvalues.h"
#include "client/login/ui/loginwindow.h"
#include "client/settings/ui/settingswindow.h"
#include "client/widgets/qttranslation.h"
#include "client/widgets/skin.h"
#include "tests/ui/ui_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef VC_FONTCONFIG_TEST
#include <QFontInfo>
#include <fontconfig/fontconfig.h>
#endif

using namespace vc;

namespace {

// A control's caption and where it is drawn, in its parent's coordinates.
struct Caption {
    QWidget* control;
    QString text;
    int need;   // width of the text
    QRect room; // where the style lets it be drawn
};

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

int widest(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n"))))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

std::optional<Caption> captionOf(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        const QRect cr = label->contentsRect().translated(label->pos());
        if (label->wordWrap()) {
            const QRect wrapped =
                fm.boundingRect(QRect(0, 0, cr.width(), 100000), Qt::TextWordWrap, label->text());
            // A wrapped text needs its lines' height; its width is the label's.
            return Caption{w, label->text(), wrapped.height() <= cr.height() ? 0 : cr.width() + 1,
                           cr};
        }
        const int need = widest(fm, label->text());
        const QRect ink = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                              QSize(std::min(need, cr.width()), cr.height()), cr);
        return Caption{w, label->text(), need, ink};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(w))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(w))
            contents = QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(contents, &opt, button);
        return Caption{w, button->text(), widest(fm, button->text()), room.translated(w->pos())};
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                     QStyle::SC_GroupBoxLabel, group);
        label = label.intersected(group->rect()); // a title past the frame is cut
        return Caption{w, group->title(), widest(fm, group->title()), label.translated(w->pos())};
    }
    return std::nullopt;
}

// What does not fit in `window`: captions wider than their room, header and tab
// captions wider than their sections, and captions over a sibling control.
QStringList faults(QWidget* window) {
    QStringList out;
    QMap<QWidget*, QList<Caption>> byParent;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        if (auto* header = qobject_cast<LineHeader*>(w)) {
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                const int room =
                    LineHeader::captionRect(QRect(0, 0, header->sectionSize(i), 1)).width();
                if (header->fontMetrics().horizontalAdvance(text) > room)
                    out << QStringLiteral("%1 column %2 \"%3\": %4 > %5")
                               .arg(nameOf(header->parentWidget()))
                               .arg(i)
                               .arg(text)
                               .arg(header->fontMetrics().horizontalAdvance(text))
                               .arg(room);
            }
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabRect(i).width() <
                    tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    out << QStringLiteral("tab \"%1\" cut").arg(tabs->tabText(i));
        }
        const auto caption = captionOf(w);
        if (!caption)
            continue;
        if (caption->need > caption->room.width())
            out << QStringLiteral("%1 \"%2\": %3 > %4")
                       .arg(nameOf(w), caption->text)
                       .arg(caption->need)
                       .arg(caption->room.width());
        byParent[w->parentWidget()] << *caption;
    }
    for (const QList<Caption>& siblings : byParent) {
        for (int i = 0; i < siblings.size(); ++i)
            for (int j = i + 1; j < siblings.size(); ++j) {
                const Caption& a = siblings[i];
                const Caption& b = siblings[j];
                if (a.room.intersects(b.control->geometry()) ||
                    b.room.intersects(a.control->geometry()))
                    out << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\"")
                               .arg(nameOf(a.control), a.text, nameOf(b.control), b.text);
            }
    }
    return out;
}

void expectNone(const QStringList& found, const char* window) {
    EXPECT_TRUE(found.isEmpty()) << window << ":\n  "
                                 << qPrintable(found.join(QStringLiteral("\n  ")));
}

// How many colours fill a check box's indicator inside its frame.
int indicatorColours(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    const QRect indicator = box->style()
                                ->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box)
                                .adjusted(2, 2, -2, -2);
    const QImage image = box->grab().toImage();
    QSet<QRgb> colours;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            colours << image.pixel(x, y);
    return int(colours.size());
}

// The lightest pixel of a control as drawn: its text on the dark skin.
int lightest(QWidget* w) {
    const QImage image = w->grab().toImage();
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

class TextFit : public ::testing::TestWithParam<int> {
protected:
    QTemporaryDir dir;
    vcemu::Emulator emu;
    DeployConfig config = vctest::simConfig(dir.path());
    std::unique_ptr<ClientAssembly> client;
    std::unique_ptr<Tfrmmain> frmmain;

    void SetUp() override {
        ASSERT_TRUE(vctest::startDemoEmulator(emu));
        vctest::useEmulatorSeeds(config, emu);
        client = vctest::simClient(config);
        frmmain = std::make_unique<Tfrmmain>(*client);
        frmmain->onEndProcess = [](int) {};
        // The language item the login window applies; -1 leaves the designed captions.
        if (GetParam() >= 0)
            RememberedStore(*client->platform().registry, client->secrets())
                .saveAtLogin({false, false, GetParam(), {}, {}});
    }
    void TearDown() override { followInterfaceLanguage(2); } // Qt's own English again
};

// The windows of one language, each shown at its fixed size and checked.
TEST_P(TextFit, EveryCaptionFitsItsControl) {
    QStringList login;
    frmmain->onLoginCreated = [&login](Tfrmlogin& window) {
        QTimer::singleShot(0, &window, [&login, &window] {
            login = faults(&window);
            // A ticked box shows a tick on its fill, not a plain square.
            window.chkpass->setChecked(false);
            const int unticked = indicatorColours(window.chkpass);
            window.chkpass->setChecked(true);
            EXPECT_EQ(unticked, 1);
            EXPECT_GT(indicatorColours(window.chkpass), 1);
            EXPECT_EQ(window.edt_pass->displayText(), QString()); // nothing typed yet
            window.edt_user->setText(QStringLiteral("demo"));
            window.edt_pass->setText(QStringLiteral("demo1234"));
            // The Part's mask.
            EXPECT_EQ(window.edt_pass->displayText(), QStringLiteral("********"));
            window.myagree->setChecked(true);
            window.btn_login->click();
        });
    };
    ASSERT_TRUE(frmmain->FormCreate());
    frmmain->show();
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().firstshow == QLatin1String("1"); }));
    expectNone(login, "login window");
    expectNone(faults(frmmain.get()), "main window");
    // The list's columns fit beside its vertical scroll bar: no sideways scrolling.
    EXPECT_FALSE(frmmain->vt1->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(frmmain->vt1->header()->isSortIndicatorShown());

    // Message boxes' own buttons speak the language the login window applied.
    if (GetParam() >= 0) {
        const QString ok[] = {QStringLiteral("确定"), QStringLiteral("OK"), QStringLiteral("確定")};
        QMessageBox box(frmmain.get());
        box.setStandardButtons(QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), ok[GetParam()]);
    }

    TForm7 settings(client->settingsDeps(), frmmain.get());
    settings.show();
    expectNone(faults(&settings), "settings window");
    settings.hide();
    // While connected the locked groups grey their captions; the DNS group stays as it is.
    client->app().vpnconnected = true;
    TForm7 locked(client->settingsDeps(), frmmain.get());
    locked.show();
    EXPECT_FALSE(locked.sGroupBox3->isEnabled());
    EXPECT_LT(lightest(locked.sLabel3) + 60, lightest(locked.sRadioButton2));
    EXPECT_LT(lightest(locked.redialcheck) + 60, lightest(locked.sRadioButton2));
    locked.hide();
    client->app().vpnconnected = false;

    TForm1* speed = frmmain->linepanel->Form1;
    speed->show();
    expectNone(faults(speed), "speed test window");
    speed->hide();

    TForm5 games(client->app().langindex, {}, client->app().title, {}, frmmain.get());
    games.show();
    expectNone(faults(&games), "game window");
    games.hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values(-1, 0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             switch (param.param) {
                             case 0:
                                 return std::string("Simplified");
                             case 1:
                                 return std::string("English");
                             case 2:
                                 return std::string("Traditional");
                             default:
                                 return std::string("Designed");
                             }
                         });

#ifdef VC_FONTCONFIG_TEST
// The windows were laid out for the skin's Latin face; the program asks
// fontconfig for its OpenType cut (the Type 1 cut of the same outlines opens ten
// times slower), and the face must still be found.
TEST(SkinFont, LatinFaceIsFoundInItsOpenTypeCut) {
    const QByteArray family = skinFont().families().value(0).toUtf8();
    FcPattern* want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    ASSERT_TRUE(got);
    FcChar8* gotFamily = nullptr;
    FcChar8* format = nullptr;
    FcPatternGetString(got, FC_FAMILY, 0, &gotFamily);
    FcPatternGetString(got, FC_FONTFORMAT, 0, &format);
    const QByteArray matched(reinterpret_cast<const char*>(gotFamily));
    const QByteArray matchedFormat(reinterpret_cast<const char*>(format));
    FcPatternDestroy(got);
    EXPECT_EQ(matched, family) << "the skin's face is not installed";
    EXPECT_EQ(matchedFormat, "CFF");
    EXPECT_EQ(QFontInfo(skinFont()).family(), QString::fromUtf8(family));
}
#endif

} // namespace
