#include "pages/BoundEdit.h"

#include "form/ControlGeometry.h"
#include "record/Cp1252.h"
#include "record/Field.h"
#include "record/IntegerText.h"
#include "record/VarnoError.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
// Pasted or inserted text: what Windows-1252 cannot hold is spelt in it or left out, and what the
// field cannot take is cut; the box says so.
class Cp1252Validator : public QValidator {
public:
    Cp1252Validator(BoundEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int& pos) const override {
        QStringList note;
        if (!Cp1252::canEncode(input)) {
            QString avviso;
            const int prima = int(input.size());
            input = BoundControl::AdattaTesto(input, &avviso);
            pos = std::clamp(pos + int(input.size()) - prima, 0, int(input.size()));
            note << avviso;
        }
        if (const int limite = m_edit->limite(); input.size() > limite) {
            input.truncate(limite);
            pos = std::min(pos, limite);
            note << QStringLiteral("testo tagliato: il campo contiene al massimo %1 caratteri").arg(limite);
        }
        if (!note.isEmpty())
            m_edit->avvisa(note.join(QStringLiteral("; ")));
        return Acceptable;
    }

private:
    BoundEdit* m_edit;
};

bool isPrintable(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}
} // namespace

BoundEdit::BoundEdit(QWidget* parent) : QLineEdit(parent), BoundControl(this) {
    setValidator(new Cp1252Validator(this));
    setStyleSheet(StyleSheet());
    connect(this, &QLineEdit::textEdited, this, [this] {
        forgetDiscarded();
        if (!modified())
            markModified();
    });
}

QString BoundEdit::StyleSheet() {
    // The line edit keeps two pixels of its own inside the padding.
    constexpr int kBorder = 1, kOwnMargin = 2;
    // Focused, the border is wider and darker, and the text stays where it was.
    return QStringLiteral("QLineEdit { border: %1px solid #7f9db9; background: white; padding: 0 %2px; }"
                          "QLineEdit:focus { border: %3px solid #0054e3; padding: 0 %4px; }")
        .arg(kBorder)
        .arg(kTextInset - kBorder - kOwnMargin)
        .arg(BoundControl::FocusWidth)
        .arg(std::max(0, kTextInset - BoundControl::FocusWidth - kOwnMargin));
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
    // The box itself would cut a paste without a word: the limit is kept here, and typing past it
    // and pasting too much say so.
    m_limite = limit;
    setMaxLength(32767);
}

void BoundEdit::showValue(const QVariant&) {
    applyLimit();
    Field* f = field();
    setText(f ? f->asString() : QString());
    setReadOnly(!f);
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
        const QString typed = text();
        const bool discarding = modified();
        reset();
        if (discarding)
            discard(typed);
        selectAll();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        // Ctrl+Z straight after Esc brings back the text Esc discarded.
        if (const std::optional<QString> back = takeDiscarded(); back && markModified()) {
            setText(*back);
            event->accept();
            return;
        }
    }
    const QString typed = event->text();
    if (isPrintable(typed) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!field() || isReadOnly()) {
            BoundControl::Beep();
            event->accept();
            return;
        }
        if (integerField() && std::any_of(typed.begin(), typed.end(), [](QChar c) {
                return !(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-';
            })) {
            BoundControl::Beep();
            event->accept();
            return;
        }
        QString scritto = typed, avviso;
        if (!Cp1252::canEncode(typed))
            scritto = AdattaTesto(typed, &avviso);
        if (text().size() - selectedText().size() + scritto.size() > m_limite) {
            BoundControl::Beep();
            avvisa(QStringLiteral("Il campo contiene al massimo %1 caratteri").arg(m_limite));
            event->accept();
            return;
        }
        if (scritto != typed) {
            if (scritto.isEmpty())
                BoundControl::Beep();
            else
                insert(scritto);
            avvisa(avviso);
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
