/*
 * Holds the binding shared by the bound widgets. The control attaches to a DataSource, finds its
 * field by name, shows the field's value through showValue and, once the user has changed it,
 * writes it back through the subclass's writeValue. markModified puts the record in edit and sets
 * m_modified. updateRecord, run when the focus leaves, then writes the value and shows the stored
 * form, or shows the refusal and keeps the focus. m_updating keeps the control's own write from
 * reshowing it through dataChanged.
 */
#include "pages/BoundControl.h"

#include "pages/DataSource.h"
#include "record/Dataset.h"
#include "record/Field.h"
#include "record/VarnoError.h"
#include "ui/Prompter.h"
#include "ui/Servizi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace {
// Counts every Beep, for beepCount to read back.
int g_beeps = 0;
} // namespace

void BoundControl::Beep() {
    ++g_beeps;
    QApplication::beep();
}

int BoundControl::beepCount() {
    return g_beeps;
}

BoundControl::BoundControl(QWidget* self) : m_self(self) {}

BoundControl::~BoundControl() {
    // The source must not keep a pointer to a destroyed control.
    if (m_source)
        m_source->detach(this);
}

void BoundControl::setDataSource(DataSource* source) {
    if (m_source == source)
        return;
    if (m_source)
        m_source->detach(this);
    m_source = source;
    if (m_source)
        m_source->attach(this);
}

void BoundControl::setDataField(const QString& name) {
    // The control is detached and attached again so the source sees it under its new field name.
    DataSource* source = m_source;
    if (source)
        source->detach(this);
    m_field = name;
    if (source)
        source->attach(this);
}

void BoundControl::dataSourceGone(DataSource* source) {
    if (m_source == source)
        m_source = nullptr;
}

Field* BoundControl::field() const {
    // There is no field without a source, a name and an active source, nor when the named field is
    // not bound.
    if (!m_source || m_field.isEmpty() || !m_source->active())
        return nullptr;
    Field* f = m_source->field(m_field);
    return f && f->bound() ? f : nullptr;
}

QVariant BoundControl::fieldValue() const {
    Field* f = field();
    return f ? f->value() : QVariant();
}

void BoundControl::dataChanged() {
    // During its own write, the control keeps what the user sees.
    if (m_updating)
        return;
    m_modified = false;
    showValue(fieldValue());
}

bool BoundControl::updateRecord() {
    if (!m_modified)
        return true;
    Field* f = field();
    if (!f) {
        m_modified = false;
        return true;
    }
    QString refusal;
    m_updating = true;
    bool ok = false;
    try {
        ok = writeValue(f, &refusal);
    } catch (const VarnoError& e) {
        // The field itself refused the value.
        refusal = e.message();
    } catch (...) {
        // Any other failure still leaves the control showing the record's changes.
        m_updating = false;
        throw;
    }
    m_updating = false;
    if (!ok) {
        refuse(refusal);
        return false;
    }
    written();
    // Writing also clears m_modified through dataChanged.
    dataChanged(); // shows the stored form of what was typed
    return true;
}

bool BoundControl::pendingValue(QVariant* value, QString* refusal) {
    if (!m_modified)
        return false;
    Field* f = field();
    if (!f)
        return false;
    // The value is written into a one-row copy of the field, so the record stays as it is while
    // the pending value is read.
    Dataset scratch;
    scratch.createFields({f->def()});
    scratch.open({f->def()}, {Dataset::Row{f->value()}}, 1);
    Field* copy = scratch.fields().front().get();
    QString why;
    bool ok = false;
    try {
        ok = writeValue(copy, &why);
    } catch (const VarnoError& e) {
        why = e.message();
    }
    if (ok)
        *value = copy->value();
    else if (refusal)
        *refusal = why;
    return ok;
}

bool BoundControl::markModified() {
    if (!m_source || !field() || !m_source->edit())
        return false;
    m_modified = true;
    return true;
}

void BoundControl::reset() {
    dataChanged();
}

void BoundControl::handleFocusOut(QFocusEvent* event) {
    // Opening a popup or switching windows does not commit the value.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    updateRecord();
}

void BoundControl::refuse(const QString& message) {
    Messaggio(message, QStringLiteral("Varno"), MB::Ok | MB::IconStop);
    // The message box gave the focus back to where it was going; the control keeps it instead.
    m_self->setFocus(Qt::OtherFocusReason);
    refused();
}
