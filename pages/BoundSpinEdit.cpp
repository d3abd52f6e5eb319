/*
 * Binds a spin box to a small-integer field so that a null field shows as an empty box. The flag
 * m_showing marks text the control writes itself, which the text-edited handler must not take for
 * typing. m_null clears on the first typing or step. The first change of a browsed record asks
 * markModified for editing, and a refusal puts the field's value back. MaxValue is applied only
 * when stepping and when writing.
 */
#include "pages/BoundSpinEdit.h"

#include "record/Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

BoundSpinEdit::BoundSpinEdit(QWidget* parent) : QSpinBox(parent), BoundControl(this) {
    setFocusPolicy(Qt::StrongFocus);
    // The box takes any small integer while typing; MaxValue is applied when the number is
    // written, and the buttons stop at it.
    setRange(-32768, 32767);
    setSingleStep(1);
    setAccelerated(false);
    setKeyboardTracking(true);
    // Runs on typing only. When the record cannot be put into editing, the field's value is shown
    // again over what was typed.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_showing)
            m_null = false;
        if (!m_showing && !modified() && !markModified())
            showValue(fieldValue());
    });
}

void BoundSpinEdit::setMaxValue(int maxValue) {
    // Capped to the top of the box's range so that stepping can reach it.
    m_maxValue = std::min(maxValue, 32767);
}

void BoundSpinEdit::stepBy(int steps) {
    if (!field() || !markModified())
        return;
    // An empty box steps from 0. The sum is clamped in 64 bits: with MaxValue 50 and the value 45,
    // Page Up gives 55, which becomes 50.
    const int base = lineEdit()->text().trimmed().isEmpty() ? 0 : value();
    m_null = false;
    const qint64 next = std::clamp<qint64>(qint64(base) + steps, minimum(), m_maxValue);
    setValue(int(next));
    selectAll();
}

QAbstractSpinBox::StepEnabled BoundSpinEdit::stepEnabled() const {
    if (!field() || isReadOnly())
        return StepNone;
    // Down stays enabled, since only the box's range bounds it from below.
    StepEnabled e = StepDownEnabled;
    if (value() < m_maxValue)
        e |= StepUpEnabled;
    return e;
}

void BoundSpinEdit::fixup(QString& input) const {
    // A cleared box stands for 0.
    if (input.trimmed().isEmpty() || input.trimmed() == u"-" || input.trimmed() == u"+")
        input = QStringLiteral("0");
}

QString BoundSpinEdit::textFromValue(int value) const {
    return m_null ? QString() : QSpinBox::textFromValue(value);
}

// The text is set directly so that a null shows empty. m_showing keeps this from counting as
// typing.
void BoundSpinEdit::showValue(const QVariant& value) {
    m_showing = true;
    Field* f = field();
    setReadOnly(!f);
    m_null = !(f && value.isValid());
    setValue(m_null ? 0 : value.toInt());
    lineEdit()->setText(textFromValue(QSpinBox::value()));
    m_showing = false;
}

bool BoundSpinEdit::writeValue(Field* f, QString*) {
    const QString t = lineEdit()->text().trimmed();
    bool ok = false;
    // Text that does not parse falls back to 0 for an empty box or a lone sign, and otherwise to
    // the spin box's own value. Either way it is capped at MaxValue, and the field is always
    // written.
    int v = t.toInt(&ok);
    if (!ok)
        v = t.isEmpty() || t == u"-" || t == u"+" ? 0 : value();
    v = std::min(v, m_maxValue);
    f->setValue(v);
    return true;
}

void BoundSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reset();
        selectAll();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void BoundSpinEdit::focusOutEvent(QFocusEvent* event) {
    // The typed text is read before the spin box corrects it.
    handleFocusOut(event);
    QSpinBox::focusOutEvent(event);
    // A box left unmodified shows the field again, so its text matches the record.
    if (!modified())
        showValue(fieldValue()); // an empty box for null stays empty
}

void BoundSpinEdit::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Ignored, so the event goes on to the page behind.
        event->ignore();
        return;
    }
    QSpinBox::wheelEvent(event);
}
