/*
 * Keeps the bound controls in a list and also indexes them by field name. It relays the dataset's
 * signals to them: a record change refreshes every control, a field change only that field's
 * controls, and a state change only when the dataset opens or closes on a record. Controls'
 * unwritten values can be written into the record, listed, or written into a copy.
 */
#include "pages/DataSource.h"

#include "pages/BoundControl.h"
#include "record/Dataset.h"
#include "record/Field.h"

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset) {
    // Starts the open-or-closed state that stateChanged compares against.
    m_wasActive = active();
    connect(dataset, &Dataset::recordChanged, this, &DataSource::recordChanged);
    connect(dataset, &Dataset::stateChanged, this, &DataSource::stateChanged);
    connect(dataset, &Dataset::fieldChanged, this, [this](int, const QString& name) { fieldChanged(name); });
}

DataSource::~DataSource() {
    for (BoundControl* c : std::as_const(m_controls))
        c->dataSourceGone(this);
}

Field* DataSource::field(const QString& name) const {
    // The QPointer is null once the dataset is destroyed, so no field is found then.
    return m_dataset ? m_dataset->field(name) : nullptr;
}

bool DataSource::active() const {
    return m_dataset && m_dataset->active() && m_dataset->recordCount() > 0;
}

void DataSource::attach(BoundControl* control) {
    if (m_controls.contains(control))
        return;
    m_controls.append(control);
    // Indexed under the field the control names at attach time. The call at once shows the current
    // value.
    m_byField[control->dataField()].append(control);
    control->dataChanged();
}

void DataSource::detach(BoundControl* control) {
    m_controls.removeAll(control);
    // The control's key is not stored, so every field's list is searched.
    for (auto it = m_byField.begin(); it != m_byField.end(); ++it)
        it->removeAll(control);
}

bool DataSource::edit() {
    if (!active())
        return false;
    if (!m_dataset->editing())
        m_dataset->edit();
    return true;
}

bool DataSource::UpdateRecord() {
    // A copy is iterated, so controls attached or detached while values are written do not upset
    // the loop. It stops at the first refusal, and earlier writes stay in the record.
    const QList<BoundControl*> controls = m_controls;
    for (BoundControl* c : controls)
        if (c->modified() && !c->updateRecord())
            return false;
    return true;
}

QList<DataSource::PendingEdit> DataSource::pendingEdits() const {
    QList<PendingEdit> edits;
    for (BoundControl* c : m_controls) {
        QVariant v;
        if (c->modified() && c->pendingValue(&v))
            edits.append({c->dataField(), v});
    }
    return edits;
}

bool DataSource::writePendingInto(Dataset& copy) const {
    for (BoundControl* c : m_controls) {
        QVariant v;
        QString refusal;
        if (!c->modified())
            continue;
        if (!c->pendingValue(&v, &refusal)) {
            // A failure with no refusal text means there is nothing to write. It is skipped, not
            // treated as an error.
            if (refusal.isEmpty())
                continue; // nothing to write after all
            c->refuse(refusal);
            return false;
        }
        Field* target = copy.field(c->dataField());
        // Fields missing from the copy, or not bound there, are passed over.
        if (target && target->bound())
            target->setValue(v);
    }
    return true;
}

void DataSource::recordChanged() {
    m_wasActive = active();
    const QList<BoundControl*> controls = m_controls;
    for (BoundControl* c : controls)
        c->dataChanged();
}

void DataSource::fieldChanged(const QString& name) {
    // An unknown name yields an empty list, so nothing happens.
    const QList<BoundControl*> controls = m_byField.value(name);
    for (BoundControl* c : controls)
        c->dataChanged();
}

void DataSource::stateChanged() {
    // Entering or leaving the edit state changes no value; only opening and closing show anew.
    // A record being appended is shown by the record change that ends the append, once its
    // new-record initialisation has run.
    if (active() != m_wasActive && m_dataset->state() != Dataset::State::Insert)
        recordChanged();
}
