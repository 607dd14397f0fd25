/*
 * Shows the area bar as a scrollable column of push buttons. The constructor gives the scroll area
 * a content widget whose zero-margin vertical layout ends in a stretch, so the buttons stack from
 * the top. showBar replaces the buttons with new ones from the bar's captions when asked, then
 * restyles every button from the bar's lit and pressed indexes. Clicks come back as areaClicked
 * carrying the button's position.
 */
#include "client/lines/ui/areabarwidget.h"

#include "client/lines/linecatalog.h"
#include "client/widgets/skin.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

namespace {

const QColor kLitColour{0, 128, 0};
const QColor kPressedColour{74, 82, 102};
// The lit button's face: the area's green reads on a light face, not on the bar.
const QColor kLitFace{0xE8, 0xEB, 0xF2};

// The lit look wins over the pressed one; a button that is neither gets the panel colour and
// window text.
QString buttonStyle(bool lit, bool pressed) {
    const QColor text = lit ? kLitColour : kWindowTextColour;
    const QColor face = lit ? kLitFace : pressed ? kPressedColour : kPanelColour;
    return QStringLiteral("QPushButton { color: %1; font-weight: %2; background-color: %3;"
                          " border: none; margin: 1px; padding: 0px; text-align: center; }")
        .arg(text.name(), lit ? QStringLiteral("bold") : QStringLiteral("normal"), face.name());
}

} // namespace

AreaBarWidget::AreaBarWidget(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content)) {
    setObjectName(QStringLiteral("sb"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    const QString background = QStringLiteral("background-color: %1;").arg(kPanelColour.name());
    // The object-name selector keeps this background from cascading into the buttons, which set
    // their own style sheets.
    setStyleSheet(QStringLiteral("QScrollArea#sb { %1 }").arg(background));
    m_content->setObjectName(QStringLiteral("sbContent"));
    m_content->setStyleSheet(QStringLiteral("QWidget#sbContent { %1 }").arg(background));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
    setWidget(m_content);
}

void AreaBarWidget::showBar(const AreaBar& bar, bool rebuilt) {
    if (rebuilt) {
        // Later: the rebuild may run inside a click handler of one of them.
        for (QPushButton* b : m_buttons) {
            // The old buttons leave the layout and are hidden at once, so the new ones take their
            // place before deletion happens.
            m_layout->removeWidget(b);
            b->hide();
            b->deleteLater();
        }
        m_buttons.clear();
        for (int i = 0; i < bar.captions.size(); ++i) {
            auto* b = new QPushButton(bar.captions.at(i), m_content);
            b->setFixedHeight(kButtonHeight);
            b->setFocusPolicy(Qt::NoFocus);
            b->setToolTip(bar.captions.at(i));
            // The index is captured by value, so the signal carries the button's position in
            // bar.captions and not its caption.
            connect(b, &QPushButton::clicked, this, [this, i] { emit areaClicked(i); });
            // Inserting at i keeps each button above the trailing stretch added in the
            // constructor.
            m_layout->insertWidget(i, b);
            m_buttons.append(b);
        }
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setStyleSheet(buttonStyle(i == bar.XZ && bar.XZlit, i == bar.pressed));
    // A pressed index of -1 or past the end scrolls nothing.
    if (bar.pressed >= 0 && bar.pressed < m_buttons.size())
        ensureWidgetVisible(m_buttons.at(bar.pressed), 0, 0);
}

} // namespace vc
