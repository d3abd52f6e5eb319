#pragma once

#include "pages/BoundControl.h"

#include <QLineEdit>

// A single-line text box bound to a string field or, for counts, to an integer field.
class BoundEdit : public QLineEdit, public BoundControl {
    Q_OBJECT

public:
    explicit BoundEdit(QWidget* parent = nullptr);

    // The look of the one-line text boxes: a one-pixel border and the padding that puts the text
    // where the printed form puts values (kTextInset from the box's edge).
    static QString StyleSheet();

    // Characters accepted for a string field; -1 takes the field's size.
    void setMaxChars(int chars);

protected:
    void showValue(const QVariant& value) override;
    bool writeValue(Field* field, QString* refusal) override;
    void refused() override { selectAll(); }
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool integerField() const;
    void applyLimit();

    int m_maxChars = -1;
};
