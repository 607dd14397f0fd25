/*
 * Builds the borderless update window in code and connects its two buttons to the UpdateLogic it
 * owns. As the UpdateView it turns the logic's requests into label, progress bar and button
 * changes. It gives the window a rounded mask and moves it on a drag anywhere on the surface. The
 * update check starts on the first show only.
 */
#include "updater/updatemain.h"

#include <QBitmap>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <limits>

namespace vc {

namespace {

const QString kTitle = QStringLiteral("Velocor加速器更新");

// The client's skin: slate background, the window text colour white.
const QString kStyle = QStringLiteral(
    "QWidget#updatemain { background-color: #353B4A; }"
    "QLabel { color: #FFFFFF; font-family: Tahoma, 'WenQuanYi Micro Hei', sans-serif;"
    " font-size: 11px; }"
    "QFrame#sPanel1 { background-color: #2B303C; border: 1px solid #4A5163; border-radius: 3px; }"
    "QPushButton { color: #FFFFFF; background-color: #4A5163; border: 1px solid #5E6679;"
    " border-radius: 3px; font-family: Tahoma, 'WenQuanYi Micro Hei', sans-serif;"
    " font-size: 11px; }"
    "QPushButton:hover { background-color: #2BA2DE; }"
    "QPushButton:disabled { color: #8A90A0; }"
    "QProgressBar { background-color: #2B303C; border: none; }"
    "QProgressBar::chunk { background-color: #2BA2DE; }");

// Creates a child label with an object name, so the style sheet and lookups can find it, and
// places it at fixed pixel coordinates.
QLabel* label(QWidget* parent, const char* name, const QRect& place) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

Tupdatemain::Tupdatemain(UpdaterOptions options, Shell& shell, FileOps& files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      logic_(std::move(options), *this, shell, files) {
    setObjectName(QStringLiteral("updatemain"));
    setWindowTitle(kTitle);
    setFixedSize(476, 270);
    // A plain QWidget paints no style-sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kStyle);

    titlelabel = label(this, "titlelabel", {24, 15, 153, 17});
    sPanel1 = new QFrame(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    sPanel1->setGeometry(24, 38, 425, 123);
    contentlabel = label(sPanel1, "contentlabel", {8, 8, 401, 105});
    contentlabel->setWordWrap(true);
    contentlabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Notes and titles come from the service, so plain-text format shows any markup literally
    // instead of rendering it.
    contentlabel->setTextFormat(Qt::PlainText);
    titlelabel->setTextFormat(Qt::PlainText);
    ProgressLabel1 = label(this, "ProgressLabel1", {24, 169, 153, 17});
    ProgressLabel1->setTextFormat(Qt::PlainText);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(24, 192, 425, 9);
    ProgressBar1->setTextVisible(false);
    startupdate = button(this, "startupdate", QStringLiteral("现在更新"), {102, 230, 75, 25});
    cancelupdate = button(this, "cancelupdate", QStringLiteral("取消更新"), {289, 230, 75, 25});

    connect(startupdate, &QPushButton::clicked, &logic_, &UpdateLogic::startupdateClick);
    connect(cancelupdate, &QPushButton::clicked, &logic_, &UpdateLogic::cancelupdateClick);
    // Runs after the widgets exist, because it hides the progress widgets and builds the mask from
    // the fixed 476 x 270 size.
    FormCreate();
}

void Tupdatemain::FormCreate() {
    // The outline: a rectangle with corners rounded by 5 pixels.
    QBitmap shape(size());
    // color0 pixels fall outside the mask, and the rounded rectangle filled with color1 is what
    // stays visible.
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, Qt::color1);
    painter.end();
    setMask(shape);

    ProgressLabel1->hide();
    ProgressBar1->hide();
    logic_.FormCreate();
}

void Tupdatemain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may be shown again after hiding, but only the first show starts the check.
    if (shown_)
        return;
    shown_ = true;
    logic_.FormShow();
}

void Tupdatemain::setTitle(const QString& text) {
    titlelabel->setText(text);
}

void Tupdatemain::setNotes(const QString& text) {
    contentlabel->setText(text);
}

void Tupdatemain::showProgressText(const QString& text) {
    ProgressLabel1->setText(text);
    // Longer texts (the failures) may use the width of the bar.
    ProgressLabel1->resize(text.size() > 16 ? 425 : 153, 17);
    ProgressLabel1->show();
}

void Tupdatemain::showProgressBar() {
    ProgressBar1->show();
}

void Tupdatemain::setProgress(qint64 position, qint64 maximum) {
    if (maximum <= 0) {
        // Unknown length: the bar only says that something moves.
        ProgressBar1->setRange(0, 0);
        return;
    }
    constexpr qint64 limit = std::numeric_limits<int>::max();
    // QProgressBar takes int values, so large sizes are divided down. For example, 5,000,000,000
    // bytes gives a scale of 5,000,000,000 / 2,147,483,647 + 1 = 3, and the range becomes 0 to
    // 1,666,666,666.
    const qint64 scale = maximum > limit ? maximum / limit + 1 : 1;
    ProgressBar1->setRange(0, static_cast<int>(maximum / scale));
    // A position past the announced length is clamped, so the bar stops at full.
    ProgressBar1->setValue(static_cast<int>(std::min(position, maximum) / scale));
}

void Tupdatemain::setButtonsVisible(bool visible) {
    startupdate->setVisible(visible);
    cancelupdate->setVisible(visible);
}

void Tupdatemain::setButtonsEnabled(bool start, bool cancel) {
    startupdate->setEnabled(start);
    cancelupdate->setEnabled(cancel);
}

void Tupdatemain::endApplication() {
    close();
}

void Tupdatemain::FormMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The system's own move, as a press on a caption would start it.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    // The offset keeps the grabbed point under the cursor while the window follows it.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Tupdatemain::mousePressEvent(QMouseEvent* event) {
    FormMouseDown(event);
    QWidget::mousePressEvent(event);
}

void Tupdatemain::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void Tupdatemain::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends the manual drag, whichever button is released.
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace vc
