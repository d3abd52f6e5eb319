/*
 * Shows a field as one of a fixed list of items and writes the chosen item's value back. m_showing
 * marks index changes made by the program, so only the user's changes reach markModified. When the
 * record cannot go into edit, the box shows the record's value again.
 */
#include "pages/BoundChoiceBox.h"

#include "record/Field.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

BoundChoiceBox::BoundChoiceBox(QWidget* parent) : QComboBox(parent), BoundControl(this) {
    setFocusPolicy(Qt::StrongFocus);
    setEditable(false);
    setMaxVisibleItems(16);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_showing)
            return;
        if (!markModified())
            showValue(fieldValue());
    });
}

void BoundChoiceBox::setItems(const QList<ControlItem>& items) {
    // clear and addItem move the current index; m_showing keeps those moves from marking the
    // record modified.
    m_showing = true;
    m_items = items;
    clear();
    for (const ControlItem& item : items)
        addItem(item.caption);
    m_showing = false;
    showValue(fieldValue());
}

void BoundChoiceBox::showValue(const QVariant& value) {
    m_showing = true;
    setCurrentIndex(field() ? MatchItem(m_items, value) : -1);
    m_showing = false;
}

bool BoundChoiceBox::writeValue(Field* f, QString*) {
    const int i = currentIndex();
    if (i < 0 || i >= m_items.size())
        return true; // there is no way back to an empty choice, so nothing to write
    const ControlItem& item = m_items[i];
    // An item without a value stores its caption.
    const QVariant v = item.value.isValid() ? item.value : QVariant(item.caption);
    // Texts, and Booleans going into a non-Boolean field, are written as the text that MatchText
    // gives.
    if (v.typeId() == QMetaType::QString ||
        (v.typeId() == QMetaType::Bool && f->kind() != FieldKind::Boolean))
        f->setAsString(MatchText(v));
    else
        f->setValue(v);
    return true;
}

void BoundChoiceBox::keyPressEvent(QKeyEvent* event) {
    // With the list open, Esc goes to the combo box and closes the list instead.
    if (event->key() == Qt::Key_Escape && !view()->isVisible()) {
        reset();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void BoundChoiceBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    handleFocusOut(event);
}

void BoundChoiceBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // The ignored event goes on to the parent, which scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
