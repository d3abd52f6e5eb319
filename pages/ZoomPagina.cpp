/*
 * Keeps the page zoom on fixed percent steps and scales the controls drawn on a zoomed page. The
 * step functions compare whole percentages, so a zoom between steps moves to the nearest step in
 * the asked direction, and past the ends the bounds take over. StileZoom wraps a fresh instance of
 * the current application style. It multiplies the fixed-size marks by m_zoom, and lays out the
 * buttons of drop-down lists and number boxes as in the box shrunk back to 100 %, then scaled up.
 * Hit testing reuses those same rectangles.
 */
#include "pages/ZoomPagina.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ZoomPagina {

const QList<int>& Passi() {
    static const QList<int> passi{50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200};
    return passi;
}

int Percento(double zoom) {
    return int(std::lround(zoom * 100));
}

double Successivo(double zoom) {
    // Comparing whole percentages makes 0.995 count as 100, so Successivo(0.995) gives 1.10. From
    // 2.0 no step is larger and kMassimo is returned.
    for (int p : Passi())
        if (p > Percento(zoom))
            return p / 100.0;
    return kMassimo;
}

double Precedente(double zoom) {
    const QList<int>& passi = Passi();
    // Walks the steps from the top down: Precedente(1.0) gives 0.90, and at 50 % no step is
    // smaller, so kMinimo is returned.
    for (auto it = passi.rbegin(); it != passi.rend(); ++it)
        if (*it < Percento(zoom))
            return *it / 100.0;
    return kMinimo;
}

double Limitato(double zoom) {
    // NaN and infinities fall back to 100 %, since std::clamp would pass a NaN through unchanged.
    if (!std::isfinite(zoom))
        return 1.0;
    return std::clamp(zoom, kMinimo, kMassimo);
}

int PixelFont(int pixelSize, double zoom) {
    // The floor keeps the size at least 1 pixel even when the product rounds to 0.
    return std::max(1, int(std::lround(pixelSize * zoom)));
}

} // namespace ZoomPagina

namespace {
// Caption beside a radio button: closer than the toolkit's spacing, as on the printed form.
constexpr int kSpaziaturaDidascalia = 3;
} // namespace

// The base is a new style created by the name of the application's style, not the application's
// own instance. The proxy owns it, and setParent ties the proxy's lifetime to owner.
StileZoom::StileZoom(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
    setParent(owner);
}

int StileZoom::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_CheckBoxLabelSpacing:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
        // The base style's value times the zoom, rounded: a 13 px indicator at 1.5 becomes 20.
        return int(std::lround(QProxyStyle::pixelMetric(metric, option, widget) * m_zoom));
    case PM_RadioButtonLabelSpacing:
        // Radio captions take the fixed 3 px rather than the base style's spacing, so at 2.0 the
        // spacing is 6.
        return int(std::lround(kSpaziaturaDidascalia * m_zoom));
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

namespace {
bool Proporzionale(QStyle::ComplexControl control) {
    return control == QStyle::CC_ComboBox || control == QStyle::CC_SpinBox;
}
} // namespace

QRect StileZoom::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
    if (!Proporzionale(control) || m_zoom == 1.0 || !option)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The part where it lies in the same box at 100 %, scaled back up.
    const QRect full = option->rect;
    // The box at 100 %: a 150×30 combo box at zoom 1.5 is laid out as 100×20.
    const QSize base(int(std::lround(full.width() / m_zoom)), int(std::lround(full.height() / m_zoom)));
    std::unique_ptr<QStyleOptionComplex> copy;
    // The copy keeps the combo or spin box data the base style reads. Any other option type falls
    // back to the unscaled layout.
    if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
        copy = std::make_unique<QStyleOptionComboBox>(*combo);
    else if (auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option))
        copy = std::make_unique<QStyleOptionSpinBox>(*spin);
    else
        return QProxyStyle::subControlRect(control, option, sub, widget);
    copy->rect = QRect(QPoint(0, 0), base);
    const QRect r = QProxyStyle::subControlRect(control, copy.get(), sub, widget);
    const int left = int(std::lround(r.left() * m_zoom));
    const int top = int(std::lround(r.top() * m_zoom));
    // Both edges are scaled and the width is taken from the rounded edges, so neighbouring parts
    // still meet: an arrow at x 80 to 100 in the base box becomes 120 to 150.
    const int right = int(std::lround((r.x() + r.width()) * m_zoom));
    const int bottom = int(std::lround((r.y() + r.height()) * m_zoom));
    return QRect(full.x() + left, full.y() + top, right - left, bottom - top);
}

QStyle::SubControl StileZoom::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                    const QPoint& pos, const QWidget* widget) const {
    if (!Proporzionale(control) || m_zoom == 1.0 || !option)
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // The base style hit-tests against its own rectangles; these are the scaled ones.
    const SubControl parts[] = {SC_ComboBoxArrow, SC_ComboBoxEditField, SC_SpinBoxUp, SC_SpinBoxDown,
                                SC_SpinBoxEditField};
    for (SubControl sub : parts) {
        const bool belongs = control == CC_ComboBox ? (sub == SC_ComboBoxArrow || sub == SC_ComboBoxEditField)
                                                    : (sub == SC_SpinBoxUp || sub == SC_SpinBoxDown ||
                                                       sub == SC_SpinBoxEditField);
        // Each part is tested through this class's subControlRect, so clicks land on what is
        // drawn.
        if (belongs && subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}
