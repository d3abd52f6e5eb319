#include "pages/WSuperPagina.h"

#include "form/PageArt.h"
#include "form/ProgramFont.h"
#include "pages/BoundChoiceBox.h"
#include "pages/BoundPicture.h"
#include "pages/BoundRadioGroup.h"
#include "pages/DataSource.h"
#include "pages/PageBuilder.h"
#include "pages/PagePictureView.h"
#include "pages/ZoomPagina.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

TWinSuperPagina::TWinSuperPagina(Dataset* dataset, QWidget* parent) : QWidget(parent), m_dataset(dataset) {
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(ProgramFont());
    resize(900, 600);

    m_sbPg = new QScrollArea(this);
    m_sbPg->setObjectName(QStringLiteral("SbPg"));
    m_sbPg->setFrameShape(QFrame::NoFrame);
    m_sbPg->setWidgetResizable(false);
    m_sbPg->setFocusPolicy(Qt::NoFocus);
    m_sbPg->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_sbPg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_sbPg->setBackgroundRole(QPalette::Base);
    QPalette pal = m_sbPg->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    m_sbPg->setPalette(pal);
    m_sbPg->setAutoFillBackground(true);

    m_surface = new QWidget;
    m_surface->setObjectName(QStringLiteral("Surface"));
    m_surface->setFocusPolicy(Qt::NoFocus);
    m_surface->setAutoFillBackground(true);
    m_surface->setPalette(pal);
    m_background = new PagePictureView(m_surface);
    m_background->setObjectName(QStringLiteral("PageBackground"));
    m_background->move(0, 0);
    m_sbPg->setWidget(m_surface);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sbPg);
    updateExtent();

    // However the focus comes to a control (Tab from outside the page, a refusal that gives it
    // back, the keys), the surface scrolls the whole control into view. A control clicked is
    // already in view: moving it under the pressed button would lose the click.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (QApplication::mouseButtons() != Qt::NoButton)
            return;
        QWidget* control = now;
        while (control && control->parentWidget() != m_surface)
            control = control->parentWidget();
        if (control)
            m_sbPg->ensureWidgetVisible(control, 8, 8);
    });
    // Ctrl with the wheel anywhere over the surface zooms, before a control under the mouse
    // would take the wheel for itself.
    qApp->installEventFilter(this);
}

DataSource* TWinSuperPagina::dataSource(int index) {
    while (m_dataSources.size() < index) {
        auto* ds = new DataSource(m_dataset, this);
        ds->setObjectName(QStringLiteral("DataSource%1").arg(m_dataSources.size() + 1));
        m_dataSources.append(ds);
    }
    return index >= 1 ? m_dataSources[index - 1] : nullptr;
}

bool TWinSuperPagina::UpdateRecord() {
    for (DataSource* ds : std::as_const(m_dataSources))
        if (!ds->UpdateRecord())
            return false;
    return true;
}

QList<DataSource::PendingEdit> TWinSuperPagina::pendingEdits() const {
    QList<DataSource::PendingEdit> edits;
    for (const DataSource* ds : m_dataSources)
        edits += ds->pendingEdits();
    return edits;
}

bool TWinSuperPagina::writePendingInto(Dataset& copy) const {
    for (const DataSource* ds : m_dataSources)
        if (!ds->writePendingInto(copy))
            return false;
    return true;
}

void TWinSuperPagina::scrollToOrigin() {
    m_sbPg->verticalScrollBar()->setValue(0);
    m_sbPg->horizontalScrollBar()->setValue(0);
}

void TWinSuperPagina::setPage(int page) {
    m_background->setPage(page);
    m_background->lower();
    updateExtent();
}

void TWinSuperPagina::setPagePicture(const QPixmap& picture) {
    m_background->setPicture(picture);
    m_background->lower();
    updateExtent();
}

void TWinSuperPagina::setPageScale(qreal scale) {
    m_background->setScale(scale);
    updateExtent();
}

void TWinSuperPagina::buildControls(const QList<ControlDef>& table) {
    const QList<QWidget*> made = PageBuilder::build(this, table);
    for (qsizetype i = 0; i < made.size(); ++i) {
        m_controls.insert(made[i]->objectName(), made[i]);
        m_controlList.append(made[i]);
        m_pageRects.append(EffectiveRect(table[i]));
    }
    if (m_zoom != 1.0)
        applyZoom();
    updateExtent();
}

void TWinSuperPagina::updateExtent() {
    // The picture is drawn from the top left; its view follows the surface's width, which does not
    // change what it shows.
    const QSize picture = m_background->pictureSize();
    QRect extent(QPoint(0, 0), picture);
    for (QWidget* child : m_surface->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_background && !child->isHidden()) // controls never shown take no room
            extent |= child->geometry();
    extent |= QRect(0, 0, 1, 1);
    m_surface->resize(extent.right() + 1, extent.bottom() + 1);
    m_background->resize(m_surface->width(), picture.height());
}

int TWinSuperPagina::contentWidth() const {
    int width = kPaginaWidth;
    for (qsizetype i = 0; i < m_controlList.size(); ++i)
        if (!m_controlList[i]->isHidden())
            width = std::max(width, m_pageRects[i].x() + m_pageRects[i].width());
    return width;
}

QRect TWinSuperPagina::pageRect(QWidget* control) const {
    const qsizetype i = m_controlList.indexOf(control);
    return i >= 0 ? m_pageRects[i] : QRect();
}

void TWinSuperPagina::setZoom(double zoom, QPoint anchor) {
    zoom = ZoomPagina::Limitato(zoom);
    if (zoom == m_zoom)
        return;
    QScrollBar* h = m_sbPg->horizontalScrollBar();
    QScrollBar* v = m_sbPg->verticalScrollBar();
    const QPointF underAnchor = (QPointF(h->value(), v->value()) + anchor) / m_zoom;
    m_zoom = zoom;
    applyZoom();
    updateExtent();
    const QPointF scrolled = underAnchor * m_zoom - anchor;
    h->setValue(int(std::lround(scrolled.x())));
    v->setValue(int(std::lround(scrolled.y())));
    // The control being edited stays in sight.
    QWidget* focused = QApplication::focusWidget();
    while (focused && focused->parentWidget() != m_surface)
        focused = focused->parentWidget();
    if (focused)
        m_sbPg->ensureWidgetVisible(focused, 8, 8);
}

void TWinSuperPagina::applyZoom() {
    if (!m_stile && m_zoom != 1.0) {
        // At 100 % the controls keep the program's own style untouched. Controls dressed by a
        // style sheet (the text boxes) have no marks to scale.
        m_stile = new StileZoom(this);
        for (QWidget* w : m_surface->findChildren<QWidget*>())
            if (w != m_background && !w->testAttribute(Qt::WA_StyleSheet))
                w->setStyle(m_stile);
    }
    if (m_stile) {
        m_stile->setZoom(m_zoom);
        // Sizes the style gave the controls are asked again.
        for (QWidget* w : m_surface->findChildren<QWidget*>()) {
            QEvent changed(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &changed);
        }
    }
    const QFont font = ProgramFont(ZoomPagina::PixelFont(11, m_zoom));
    m_surface->setFont(font);
    for (qsizetype i = 0; i < m_controlList.size(); ++i) {
        QWidget* w = m_controlList[i];
        w->setGeometry(ScaledRect(m_pageRects[i], m_zoom));
        // Given to each: a control dressed by a style sheet does not follow its parent's font.
        w->setFont(font);
        if (auto* group = qobject_cast<BoundRadioGroup*>(w))
            group->setZoom(m_zoom);
        else if (auto* picture = qobject_cast<BoundPicture*>(w))
            picture->setZoom(m_zoom);
        else if (auto* choice = qobject_cast<BoundChoiceBox*>(w))
            choice->view()->setFont(font); // the list that drops down
    }
    // The printed page is painted at the zoom when it shows.
    m_background->setScale(m_zoom);
}

bool TWinSuperPagina::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!(wheel->modifiers() & Qt::ControlModifier) || !widget || !m_sbPg->isAncestorOf(widget))
        return QWidget::eventFilter(watched, event);
    m_wheel += wheel->angleDelta().y();
    if (std::abs(m_wheel) >= 120) {
        const double zoom = m_wheel > 0 ? ZoomPagina::Successivo(m_zoom) : ZoomPagina::Precedente(m_zoom);
        m_wheel = 0;
        const QPoint anchor = m_sbPg->viewport()->mapFromGlobal(wheel->globalPosition().toPoint());
        if (zoom != m_zoom) {
            setZoom(zoom, anchor);
            emit zoomRichiesto(m_zoom);
        }
    }
    return true;
}
