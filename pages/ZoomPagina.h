#pragma once

#include <QList>
#include <QProxyStyle>

// The zoom of the page surfaces: 0.5 to 2.0, walked by the keys through fixed steps.
namespace ZoomPagina {
constexpr double kMinimo = 0.5;
constexpr double kMassimo = 2.0;
// The steps of Ctrl++ and Ctrl+-, in percent.
const QList<int>& Passi();
// The first step above / below `zoom` (which need not be a step itself), or the bound.
double Successivo(double zoom);
double Precedente(double zoom);
// `zoom` held within the bounds.
double Limitato(double zoom);
// The zoom as a whole percentage.
int Percento(double zoom);
// The pixel size of a font of `pixelSize` at 100 % on a page shown at `zoom`.
int PixelFont(int pixelSize, double zoom);
} // namespace ZoomPagina

// The style of the controls of a zoomed page: the marks the style draws at a fixed size (check
// ticks, radio buttons, the spacing of a caption, scroll bars) grow with the zoom, and the parts of
// drop-down lists and number boxes (their buttons) lie where they lie at 100 %, times the zoom.
class StileZoom : public QProxyStyle {
    Q_OBJECT

public:
    explicit StileZoom(QObject* owner);

    void setZoom(double zoom) { m_zoom = zoom; }
    double zoom() const { return m_zoom; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget) const override;

private:
    double m_zoom = 1.0;
};
