#include "pages/WSuperPagina.h"

#include "form/ProgramFont.h"
#include "pages/DataSource.h"
#include "pages/PageBuilder.h"
#include "pages/PagePictureView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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
}

bool TWinSuperPagina::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The focus brought by the keyboard (Tab, a refusal that gives it back, a reset) shows the
        // control with what is printed around it. A click is already in view, and moving the page
        // under the pressed button would lose it; the focus coming back with the window (a dialog
        // closed) leaves the page where the user left it.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            if (QApplication::mouseButtons() == Qt::NoButton) {
                QWidget* control = static_cast<QWidget*>(watched);
                while (control && control->parentWidget() != m_surface)
                    control = control->parentWidget();
                if (control)
                    mostraControllo(control);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWinSuperPagina::mostraControllo(QWidget* control) {
    // The control's rectangle with room for its printed label (left of it or above it) and a
    // little below; the whole of it when it fits, else its top with the label.
    const QRect voluto = control->geometry().adjusted(-MargineEtichetta, -MargineEtichetta, 8, 8);
    const QRect visto(-m_surface->pos(), m_sbPg->viewport()->size());
    if (visto.contains(control->geometry()) && visto.contains(voluto))
        return;
    QScrollBar* v = m_sbPg->verticalScrollBar();
    QScrollBar* h = m_sbPg->horizontalScrollBar();
    if (voluto.height() > visto.height() || voluto.top() < visto.top())
        v->setValue(voluto.top());
    else if (voluto.bottom() > visto.bottom())
        v->setValue(voluto.bottom() - visto.height() + 1);
    if (voluto.width() > visto.width() || voluto.left() < visto.left())
        h->setValue(voluto.left());
    else if (voluto.right() > visto.right())
        h->setValue(voluto.right() - visto.width() + 1);
}

QWidget* TWinSuperPagina::primoControllo() const {
    // The stops of the page are chained in tab order: the first is the one no stop precedes.
    QWidget* primo = nullptr;
    for (QWidget* w : m_controlList)
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) {
            primo = w;
            break;
        }
    for (int guard = 0; primo && guard < m_controlList.size(); ++guard) {
        QWidget* prima = primo->previousInFocusChain();
        if (!prima || !m_controlList.contains(prima) || !(prima->focusPolicy() & Qt::TabFocus))
            break;
        primo = prima;
    }
    return primo;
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
    for (QWidget* w : made) {
        m_controls.insert(w->objectName(), w);
        m_controlList.append(w);
        w->installEventFilter(this);
        for (QWidget* part : w->findChildren<QWidget*>())
            part->installEventFilter(this);
    }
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
