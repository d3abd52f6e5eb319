/*
 * Shows a field as a three-state check box and writes the state back through BoundControl.
 * showValue maps the field's value, or the text of a non-Boolean field, to ticked, not ticked or
 * grayed. nextCheckState turns a click into ticked or not ticked only once markModified has put
 * the record in edit. writeValue stores the state when BoundControl commits, and Esc shows the
 * record's value again.
 */
#include "pages/BoundCheckBox.h"

#include "form/ControlGeometry.h"
#include "record/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace {
// The box of a check box is the square the paper form prints under it.
class TickSquareStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        // The indicator takes the TickSquare of the whole option rect instead of the style's own
        // box.
        if (element == SE_CheckBoxIndicator && option)
            return TickSquare(option->rect);
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

// One style for every check box of the program.
QStyle* tickSquareStyle() {
    // The style is created on first use and owned by qApp; if it is deleted, QPointer turns null
    // and the next call makes a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new TickSquareStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

const QString BoundCheckBox::ValueChecked = QStringLiteral("True");
const QString BoundCheckBox::ValueUnchecked = QStringLiteral("False");

BoundCheckBox::BoundCheckBox(QWidget* parent) : QCheckBox(parent), BoundControl(this) {
    setStyle(tickSquareStyle());
    // Tristate is needed to show a null as grayed.
    setTristate(true);
    setCheckState(Qt::Unchecked);
}

void BoundCheckBox::showValue(const QVariant& value) {
    Field* f = field();
    if (!f)
        setCheckState(Qt::Unchecked);
    else if (!value.isValid())
        setCheckState(Qt::PartiallyChecked);
    else if (f->kind() == FieldKind::Boolean)
        setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
    else {
        // A non-Boolean field ticks on the checked text and grays on anything else.
        const QString t = f->asString();
        // The comparison ignores case: "TRUE" ticks, "false" clears, and "yes" or an empty text
        // grays.
        setCheckState(t.compare(ValueChecked, Qt::CaseInsensitive) == 0     ? Qt::Checked
                      : t.compare(ValueUnchecked, Qt::CaseInsensitive) == 0 ? Qt::Unchecked
                                                                            : Qt::PartiallyChecked);
    }
}

bool BoundCheckBox::writeValue(Field* f, QString*) {
    switch (checkState()) {
    case Qt::PartiallyChecked:
        // Grayed writes a null.
        f->clear();
        break;
    case Qt::Checked:
        f->kind() == FieldKind::Boolean ? f->setValue(true) : f->setAsString(ValueChecked);
        break;
    case Qt::Unchecked:
        f->kind() == FieldKind::Boolean ? f->setValue(false) : f->setAsString(ValueUnchecked);
        break;
    }
    return true;
}

void BoundCheckBox::nextCheckState() {
    if (!markModified())
        return; // no record: nothing to change
    // This replaces the tristate cycle of QCheckBox, which would pass through grayed.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void BoundCheckBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc drops the unsaved state and shows the record's value again.
        reset();
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void BoundCheckBox::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    handleFocusOut(event);
}
