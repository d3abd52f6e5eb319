#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class BoundControl;
#include "record/Dataset.h"
class Field;

// Binds controls to a dataset by field name, with automatic edit: the first change made in a
// control puts the record into editing state. Every control bound to a field shows its new value
// as soon as the field changes, and all of them when the record changes as a whole or the dataset
// opens or closes.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(Dataset* dataset, QObject* parent = nullptr);
    ~DataSource() override;

    Dataset* dataSet() const { return m_dataset; }
    Field* field(const QString& name) const;
    // The dataset is open on a record.
    bool active() const;

    void attach(BoundControl* control);
    void detach(BoundControl* control);
    const QList<BoundControl*>& controls() const { return m_controls; }

    // Automatic edit: moves the record from browsing to editing. False when no record is open.
    bool edit();

    // A value typed into a control and not yet written into its field: at most the focused
    // control's, since the others wrote theirs when they lost the focus.
    struct PendingEdit {
        QString field;
        QVariant value;
        bool operator==(const PendingEdit&) const = default;
    };
    // The pending values, worked out without touching the record, the controls or the focus, and
    // without a word to the user: a text its control would refuse gives no value (the field's
    // value stands).
    QList<PendingEdit> pendingEdits() const;
    // Writes the pending values into the record (Save, Close, leaving a page). False when a
    // control refused its text: it has told the user and kept the focus.
    bool UpdateRecord();
    // Writes the pending values into the fields of the same names of a copy of the record,
    // changing nothing here. False when a control would refuse its text: it has told the user
    // and kept the focus.
    bool writePendingInto(Dataset& copy) const;

private:
    void recordChanged();
    void fieldChanged(const QString& name);
    void stateChanged();

    QPointer<Dataset> m_dataset;
    QList<BoundControl*> m_controls;
    QHash<QString, QList<BoundControl*>> m_byField;
    bool m_wasActive = false;
};
