#pragma once

#include "form/ControlDef.h"
#include "pages/DataSource.h"
#include "pages/PagePictureView.h"

#include <QHash>
#include <QList>
#include <QWidget>

class Dataset;
class QScrollArea;
class StileZoom;

// The base of every page: a borderless form whose only child is the scrolling page surface SbPg,
// which shows the picture of the printed page with the controls over it in page coordinates. A
// page is described by a table of controls, which buildControls() turns into widgets on the
// surface. The surface has a zoom: picture, control rectangles, fonts and the marks of the
// controls are all shown at page coordinates times the zoom; what the controls hold is the same
// at every zoom.
class TWinSuperPagina : public QWidget {
    Q_OBJECT

public:
    explicit TWinSuperPagina(Dataset* dataset, QWidget* parent = nullptr);

    QScrollArea* SbPg() const { return m_sbPg; }
    // The widget inside the scroll area on which the picture and the controls lie; its origin is
    // the origin of page coordinates.
    QWidget* surface() const { return m_surface; }
    PagePictureView* PageBackground() const { return m_background; }
    Dataset* dataset() const { return m_dataset; }

    // DataSource1, DataSource2, ...: bindings of the page's dataset, made on first use.
    DataSource* dataSource(int index);
    const QList<DataSource*>& dataSources() const { return m_dataSources; }

    // The control made for a table entry, by object name; nullptr when there is none.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    // The controls in the order of the table.
    const QList<QWidget*>& controlList() const { return m_controlList; }

    // The value typed on the page and not yet written, through the page's data sources (see
    // DataSource): worked out without a change or a word, written into the record (Save and
    // Close do this first), or written into a copy of the record (printing what is on screen).
    QList<DataSource::PendingEdit> pendingEdits() const;
    bool UpdateRecord();
    bool writePendingInto(Dataset& copy) const;

    // Scrolls to the top left.
    void scrollToOrigin();

    // Shows printed page 1 to 3 under the controls, painted at the page's scale, and grows the
    // surface to the union of the picture and the controls.
    void setPage(int page);
    // The same with a picture of its own.
    void setPagePicture(const QPixmap& picture);
    // Page units per logical pixel of the page picture (1: its natural size).
    void setPageScale(qreal scale);
    // Makes the controls of a table on the surface, binds them, sets the tab order.
    void buildControls(const QList<ControlDef>& table);
    void updateExtent();

    double zoom() const { return m_zoom; }
    // Shows the surface at `zoom` (held within 50 % to 200 %). The content under `anchor` (a point
    // of the visible area; its top left when none is given) stays where it is.
    void setZoom(double zoom, QPoint anchor = QPoint());
    // The width of the surface's content at 100 %: the page and any control reaching beyond it.
    int contentWidth() const;
    // The rectangle of a control in page coordinates, as its table gives it.
    QRect pageRect(QWidget* control) const;

signals:
    // The user asked for another zoom over this page (Ctrl with the wheel); it is already shown.
    void zoomRichiesto(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom();

    Dataset* m_dataset;
    QScrollArea* m_sbPg;
    QWidget* m_surface;
    PagePictureView* m_background;
    QList<DataSource*> m_dataSources;
    QHash<QString, QWidget*> m_controls;
    QList<QWidget*> m_controlList;
    QList<QRect> m_pageRects; // of m_controlList, in page coordinates
    double m_zoom = 1.0;
    StileZoom* m_stile = nullptr; // made when the zoom first leaves 100 %
    int m_wheel = 0;              // wheel turns not yet a step
};
