/*
 * Makes one widget per control description on the page surface, picking the widget class by the
 * description's kind and applying that kind's own settings, then the settings every kind shares:
 * object name, rectangle, data binding, focus and visibility. build() runs make() over the whole
 * table in order and then chains the Tab order of the controls that asked for a place in it.
 */
#include "pages/PageBuilder.h"

#include "pages/BoundCheckBox.h"
#include "pages/BoundChoiceBox.h"
#include "pages/BoundDateEdit.h"
#include "pages/BoundEdit.h"
#include "pages/BoundLabel.h"
#include "pages/BoundMemo.h"
#include "pages/BoundPicture.h"
#include "pages/BoundRadioGroup.h"
#include "pages/BoundSpinEdit.h"
#include "pages/WSuperPagina.h"
#include "pages/WebImage.h"

#include <QHash>
#include <QPushButton>
#include <algorithm>

// Widgets are parented to the page surface, so their rectangles are in page coordinates; only the
// Bound* kinds set bound, so push buttons and the decoder are never bound to a field.
QWidget* PageBuilder::make(TWinSuperPagina* page, const ControlDef& def) {
    QWidget* parent = page->surface();
    QWidget* w = nullptr;
    BoundControl* bound = nullptr;
    switch (def.kind) {
    case ControlKind::Edit: {
        auto* e = new BoundEdit(parent);
        e->setMaxChars(def.maxLength);
        e->setReadOnly(def.readOnly);
        w = e;
        bound = e;
        break;
    }
    case ControlKind::CheckBox: {
        auto* c = new BoundCheckBox(parent);
        w = c;
        bound = c;
        break;
    }
    case ControlKind::RadioGroup: {
        auto* g = new BoundRadioGroup(parent);
        g->setTransparent(def.transparent);
        g->setBold(def.bold);
        g->setColumns(def.columns);
        g->setItems(def.items);
        w = g;
        bound = g;
        break;
    }
    case ControlKind::ChoiceBox: {
        auto* c = new BoundChoiceBox(parent);
        c->setItems(def.items);
        w = c;
        bound = c;
        break;
    }
    case ControlKind::SpinEdit: {
        auto* s = new BoundSpinEdit(parent);
        s->setMaxValue(def.maxValue);
        w = s;
        bound = s;
        break;
    }
    case ControlKind::DateEdit: {
        auto* d = new BoundDateEdit(parent);
        w = d;
        bound = d;
        break;
    }
    case ControlKind::Memo: {
        auto* m = new BoundMemo(parent);
        w = m;
        bound = m;
        break;
    }
    case ControlKind::Label: {
        auto* l = new BoundLabel(parent);
        w = l;
        bound = l;
        break;
    }
    case ControlKind::Picture: {
        auto* p = new BoundPicture(parent);
        w = p;
        bound = p;
        break;
    }
    case ControlKind::PushButton: {
        auto* b = new QPushButton(def.caption, parent);
        w = b;
        break;
    }
    case ControlKind::WebImage: {
        // The picture decoder of the page's picture hook; it takes no input.
        w = new TWebImage(parent);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    }
    }
    // The page stores each control under this object name, and control() looks it up by that name.
    w->setObjectName(DefaultControlName(def));
    w->setGeometry(EffectiveRect(def));
    // A control with an empty field stays unbound; a data source index of 0 or below is raised to
    // 1, and the page makes data sources on demand up to the index asked.
    if (bound && !def.field.isEmpty()) {
        bound->setDataField(def.field);
        bound->setDataSource(page->dataSource(std::max(1, def.dataSource)));
    }
    // A negative tab order keeps a focusable control out of the Tab chain while a click still
    // focuses it; push buttons keep their own policy.
    if (def.tabOrder < 0 && w->focusPolicy() != Qt::NoFocus && !qobject_cast<QPushButton*>(w))
        w->setFocusPolicy(Qt::ClickFocus);
    w->setVisible(def.visible);
    return w;
}

QList<QWidget*> PageBuilder::build(TWinSuperPagina* page, const QList<ControlDef>& table) {
    QList<QWidget*> made;
    QList<std::pair<int, QWidget*>> stops;
    for (const ControlDef& def : table) {
        QWidget* w = make(page, def);
        made.append(w);
        if (def.tabOrder >= 0 && w->focusPolicy() != Qt::NoFocus)
            stops.append({def.tabOrder, w});
    }
    // The sort is stable, so stops with the same tab order keep table order: values 2, 0, 2 give
    // the second entry, then the first, then the third.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
    return made;
}
