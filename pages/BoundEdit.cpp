/*
 * Binds a line edit to a string field or an integer field. Input is filtered in two places: a
 * validator refuses any text that Windows-1252 cannot encode, typed or pasted, and keyPressEvent
 * beeps on printable keys the field cannot take. The first edit marks a pending change. Focus out
 * writes it through writeValue, which stores text as a string, or parses it within the integer
 * kind's range and refuses with the parser's message.
 */
#include "pages/BoundEdit.h"

#include "form/ControlGeometry.h"
#include "record/Cp1252.h"
#include "record/Field.h"
#include "record/IntegerText.h"
#include "record/VarnoError.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
// Refuses text that Windows-1252 cannot hold, whether typed or pasted.
class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (Cp1252::canEncode(input))
            return Acceptable;
        BoundControl::Beep();
        // Invalid rejects the whole change, so the text stays as it was before the keystroke or
        // paste.
        return Invalid;
    }
};

bool isPrintable(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}
} // namespace

BoundEdit::BoundEdit(QWidget* parent) : QLineEdit(parent), BoundControl(this) {
    setValidator(new Cp1252Validator(this));
    setStyleSheet(StyleSheet());
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!modified())
            markModified();
    });
}

QString BoundEdit::StyleSheet() {
    // The line edit keeps two pixels of its own inside the padding.
    constexpr int kBorder = 1, kOwnMargin = 2;
    return QStringLiteral("QLineEdit { border: %1px solid #7f9db9; background: white; padding: 0 %2px; }")
        .arg(kBorder)
        .arg(kTextInset - kBorder - kOwnMargin);
}

void BoundEdit::setMaxChars(int chars) {
    m_maxChars = chars;
    applyLimit();
}

bool BoundEdit::integerField() const {
    Field* f = field();
    return f && isIntegerKind(f->kind());
}

void BoundEdit::applyLimit() {
    Field* f = field();
    int limit = 32767; // no limit
    if (f && f->kind() == FieldKind::String)
        limit = m_maxChars >= 0 ? m_maxChars : (f->size() > 0 ? f->size() : 32767);
    setMaxLength(limit);
}

void BoundEdit::showValue(const QVariant&) {
    applyLimit();
    Field* f = field();
    setText(f ? f->asString() : QString());
    setReadOnly(!f);
    // Selecting all while focused means that after Esc the restored value can be retyped over.
    if (hasFocus())
        selectAll();
}

bool BoundEdit::writeValue(Field* f, QString* refusal) {
    const QString t = text();
    if (!isIntegerKind(f->kind())) {
        f->setAsString(t);
        return true;
    }
    if (t.isEmpty()) {
        // An empty box stores null in an integer field, not zero.
        f->clear();
        return true;
    }
    qint64 n = 0;
    try {
        n = IntegerText::parse(t, f->name(), Field::minValue(f->kind()), Field::maxValue(f->kind()));
    } catch (const VarnoError& e) {
        *refusal = e.message();
        return false;
    }
    f->setValue(n);
    return true;
}

void BoundEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reset();
        selectAll();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (isPrintable(typed) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!field() || isReadOnly()) {
            BoundControl::Beep();
            event->accept();
            return;
        }
        bool refused = !Cp1252::canEncode(typed);
        // Integer fields accept only ASCII digits and signs when typed. Pasted text is checked
        // only by the validator here and by the parse when written.
        if (integerField())
            refused = refused || std::any_of(typed.begin(), typed.end(), [](QChar c) {
                          return !(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-';
                      });
        if (refused) {
            BoundControl::Beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void BoundEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    handleFocusOut(event);
}
