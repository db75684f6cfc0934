/*
 * Stacks collapsible panels in a scroll area and turns wheel movement into whole steps of one
 * header height. A panel keeps its open height in FContentHeight and its state in FCollapsed;
 * applyHeight turns both into fixed sizes, which the column's layout then follows. A header click
 * passes through setCollapsed as code does, but with the two callbacks around it.
 */
#include "controls/ui/category_panel.h"

#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* content, QWidget* parent)
    : QWidget(parent), FContent(content)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FHeader = new QToolButton(this);
    FHeader->setText(caption);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::DownArrow);
    FHeader->setAutoRaise(true);
    FHeader->setFixedHeight(kHeaderHeight);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(FHeader);
    content->setParent(this);
    lay->addWidget(content);
    // The height the content has when handed over becomes the open height, so it should be sized
    // beforehand or set later through setContentHeight.
    FContentHeight = content->height();
    QObject::connect(FHeader, &QToolButton::clicked, this, [this] {
        const bool collapse = !FCollapsed;
        // Runs before the state changes, so a height set here is already in place when the panel
        // opens.
        if (!collapse && OnBeforeExpand) OnBeforeExpand();
        setCollapsed(collapse);
        if (OnCollapseChange) OnCollapseChange(FCollapsed);
    });
    applyHeight();
}

void TCategoryPanel::setCollapsed(bool collapsed)
{
    if (collapsed == FCollapsed) return;
    FCollapsed = collapsed;
    FHeader->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    applyHeight();
}

void TCategoryPanel::setContentHeight(int h)
{
    FContentHeight = std::max(0, h);
    applyHeight();
}

void TCategoryPanel::applyHeight()
{
    FContent->setVisible(!FCollapsed);
    FContent->setFixedHeight(FContentHeight);
    setFixedHeight(kHeaderHeight + (FCollapsed ? 0 : FContentHeight));
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    FColumn = new QWidget;
    FLayout = new QVBoxLayout(FColumn);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(1);
    FLayout->addStretch(1);
    setWidget(FColumn);
    verticalScrollBar()->setSingleStep(TCategoryPanel::kHeaderHeight);
}

void TCategoryPanelGroup::addPanel(TCategoryPanel* panel)
{
    // The last layout item is the stretch from the constructor; inserting before it keeps the
    // panels packed at the top.
    FLayout->insertWidget(FLayout->count() - 1, panel);
    FPanels.push_back(panel);
}

void TCategoryPanelGroup::wheelEvent(QWheelEvent* e)
{
    // Fine-grained wheels send parts of a notch; they scroll once a whole notch has come together.
    FWheelRest += e->angleDelta().y();
    // Division truncates toward zero and the rest keeps its sign: three deltas of 40 give 0, 0,
    // then 1 notch, moving the bar up 18 pixels.
    const int notches = FWheelRest / QWheelEvent::DefaultDeltasPerStep;
    FWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - notches * bar->singleStep());
    e->accept();
}
