/*
 * Builds the registration window: five labelled text rows, a picture-code box beside its drawn
 * picture, an agreement toggle with two clickable link labels, two buttons and a group of hidden
 * rows. A random code is drawn at creation and again on each mouse release over the picture.
 * paintPicture renders the code's glyphs into a 65×24 pixmap at the positions and horizontal scale
 * that layoutPicture returns. Submitting gathers the visible fields and passes them, with the text
 * of the last drawn code, to the shared Registration. The window attaches to the Registration only
 * after the picture exists and detaches when destroyed.
 */
#include "client/account/ui/registerwindow.h"

#include "client/base/appstate.h"
#include "client/widgets/agreetoggle.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/skin.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace vc {

namespace {

constexpr int kPictureWidth = 65;
constexpr int kPictureHeight = 24;

// "The eleventh screen font": the eleventh family the system lists, else the default.
QString pictureFamily() {
    const QStringList families = QFontDatabase::families();
    // The family list depends on the fonts installed, so the picture's look can differ between
    // machines.
    return families.size() > 10 ? families.at(10) : QFont().family();
}

QPixmap paintPicture(const PictureCode& code) {
    const QString family = pictureFamily();
    // Each glyph has its own size and weight. The same font is built for both measuring and
    // drawing, so the measured widths match what is drawn.
    const auto fontOf = [&family](const PictureGlyph& g) {
        QFont font(family);
        font.setPointSize(g.pointSize);
        font.setBold(g.bold);
        return font;
    };
    // layoutPicture takes a width measure for each glyph and the picture width, and returns an x
    // for each glyph and a scale factor. The painter applies that factor to x only, keeping y at
    // 1.0.
    const PictureLayout layout = layoutPicture(
        code,
        [&](const PictureGlyph& g) {
            return QFontMetrics(fontOf(g)).horizontalAdvance(g.character);
        },
        kPictureWidth);
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    // The pixmap is filled before drawing because a new QPixmap's contents are undefined.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(layout.scale, 1.0);
    // layout.x is indexed alongside code.glyphs, so it holds one entry per glyph.
    for (qsizetype i = 0; i < code.glyphs.size(); ++i) {
        const PictureGlyph& g = code.glyphs[i];
        const QFont font = fontOf(g);
        painter.setFont(font);
        painter.setPen(QColor(g.red, g.green, g.blue));
        // Placed by the top of the character, as the picture's y counts.
        painter.drawText(layout.x[i], g.dy + QFontMetrics(font).ascent(), QString(g.character));
    }
    return pixmap;
}

} // namespace

// An empty random source falls back to systemRandom(). Passing one fixes which codes are drawn.
TForm2::TForm2(Registration& registration, AppState& app, Links links, RandomInt random,
               QWidget* parent)
    : AccountFormWindow(app, "Form2", {231, 301}, Qt::WindowStaysOnTopHint, registrationCaptions,
                        parent),
      m_registration(registration), m_links(std::move(links)),
      m_random(random ? std::move(random) : systemRandom()) {
    // Wide enough for "Confirm Password:".
    constexpr int captionWidth = 116;
    // Rows step 30 pixels down from y 14. The mobile and e-mail rows take no focus slot
    // (FormFocus::None).
    UserID = addRow("sLabel1", &sLabel1, "UserID", FormFocus::UserID, 14, captionWidth);
    Upassword = addRow("sLabel2", &sLabel2, "Upassword", FormFocus::Upassword, 44, captionWidth);
    Upassword2 = addRow("sLabel3", &sLabel3, "Upassword2", FormFocus::Upassword2, 74, captionWidth);
    User_Mobile = addRow("sLabel5", &sLabel5, "User_Mobile", FormFocus::None, 104, captionWidth);
    Email_Address =
        addRow("sLabel6", &sLabel6, "Email_Address", FormFocus::None, 134, captionWidth);
    maskWithStars(Upassword);
    maskWithStars(Upassword2);
    sLabel10 =
        make<QLabel>(this, "sLabel10", {8, 164, captionWidth, 24}, QStringLiteral("验证码:"));
    sLabel10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The code box is 30 wide at x 128, and the 65×24 picture follows at x 160.
    yzmstr = make<QLineEdit>(this, "yzmstr", {128, 165, 30, 22});
    Image1 = make<QLabel>(this, "Image1", {160, 164, kPictureWidth, kPictureHeight});
    Image1->setCursor(Qt::PointingHandCursor);
    // Labels have no click signal, so releases on the picture and on the two link labels are
    // caught in eventFilter.
    Image1->installEventFilter(this);

    myagree = make<QRadioButton>(this, "myagree", {10, 200, 96, 20}, QStringLiteral("阅读并同意"));
    new AgreeToggle(myagree);
    userservice = make<QLabel>(this, "userservice", {108, 200, 56, 20}, QStringLiteral("用户协议"));
    userprivacy = make<QLabel>(this, "userprivacy", {166, 200, 56, 20}, QStringLiteral("隐私政策"));
    for (QLabel* link : {userservice, userprivacy}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    addButtons(&sButton1, &sButton2, 246);

    // These rows are created at 0,0 and hidden. sButton1Click never reads them, so nothing typed
    // here is sent.
    sLabel4 = make<QLabel>(this, "sLabel4", {0, 0, captionWidth, 22});
    User_True = make<QLineEdit>(this, "User_True", {0, 0, 116, 22});
    sLabel8 = make<QLabel>(this, "sLabel8", {0, 0, captionWidth, 22});
    User_QQ = make<QLineEdit>(this, "User_QQ", {0, 0, 116, 22});
    sLabel7 = make<QLabel>(this, "sLabel7", {0, 0, captionWidth, 22});
    User_Address = make<QLineEdit>(this, "User_Address", {0, 0, 116, 22});
    sLabel9 = make<QLabel>(this, "sLabel9", {0, 0, 200, 22});
    for (QWidget* w : std::initializer_list<QWidget*>{sLabel4, User_True, sLabel8, User_QQ, sLabel7,
                                                      User_Address, sLabel9})
        w->hide();

    // The designed captions are the Simplified ones; FormShow sets the language.
    setCaptions(1);
    connect(sButton1, &QPushButton::clicked, this, &TForm2::sButton1Click);
    // FormCreate runs last, once every widget exists. It paints the links, draws the first picture
    // and only then attaches to the Registration.
    FormCreate();
}

TForm2::~TForm2() {
    // Detaching keeps the Registration from reaching this window after it is gone.
    m_registration.attach(nullptr);
}

void TForm2::FormCreate() {
    for (QLabel* link : {userservice, userprivacy})
        paintWidget(link, Qt::yellow);
    drawPicture();
    // Attached last, so the window, picture included, is complete before the Registration can
    // reach it.
    m_registration.attach(this);
}

void TForm2::drawPicture() {
    // Each draw replaces m_code, so a submit always sends the text of the picture currently shown.
    m_code = drawPictureCode(m_random);
    Image1->setPixmap(paintPicture(m_code));
}

void TForm2::Image1Click() {
    drawPicture();
}

void TForm2::sButton1Click() {
    RegistrationInput input;
    input.agreed = myagree->isChecked();
    input.yzmstr = yzmstr->text();
    input.UserID = UserID->text();
    input.Upassword = Upassword->text();
    input.Upassword2 = Upassword2->text();
    input.User_Mobile = User_Mobile->text();
    input.Email_Address = Email_Address->text();
    // The expected code goes alongside the typed yzmstr. Comparing the two is left to
    // Registration.
    m_registration.sButton1Click(input, m_code.text);
}

void TForm2::userserviceClick() {
    // An empty link function makes the click do nothing.
    if (m_links.openUserService)
        m_links.openUserService();
}

void TForm2::userprivacyClick() {
    if (m_links.openUserPrivacy)
        m_links.openUserPrivacy();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    // Clicks act on release. Every event, handled or not, is still passed on below.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Image1)
            Image1Click();
        else if (watched == userservice)
            userserviceClick();
        else if (watched == userprivacy)
            userprivacyClick();
    }
    // The base class's answer decides whether the event is stopped, so the labels keep their
    // normal handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace vc
