/*
 * Binds a wrapping plain-text editor to a memo field. showValue turns the stored CR LF breaks into
 * single newlines, and writeValue turns each newline back into CR LF. Typed and pasted text that
 * Windows-1252 cannot encode is refused with a beep. m_showing keeps programmatic text loads from
 * being taken for user edits.
 */
#include "pages/BoundMemo.h"

#include "form/ControlGeometry.h"
#include "record/Cp1252.h"
#include "record/Field.h"

#include <QKeyEvent>
#include <QMimeData>

BoundMemo::BoundMemo(QWidget* parent) : QPlainTextEdit(parent), BoundControl(this) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // The text where the printed form puts it: kTextInset from the edge, the frame included.
    document()->setDocumentMargin(kTextInset - lineWidth());
    // textChanged also fires for setPlainText, so m_showing filters out loads from the field.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing && !modified() && !markModified())
            showValue(fieldValue());
    });
}

void BoundMemo::showValue(const QVariant&) {
    m_showing = true;
    Field* f = field();
    QString t = f ? f->asString() : QString();
    // CR LF is replaced before a lone CR. Reversing the order would turn "a\r\nb" into "a\n\nb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    setPlainText(t);
    setReadOnly(!f);
    m_showing = false;
}

bool BoundMemo::writeValue(Field* f, QString*) {
    QString t = toPlainText();
    t.replace(u'\n', QLatin1String("\r\n"));
    f->setAsString(t);
    return true;
}

void BoundMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reset();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Enter yields a carriage return, which is not printable, so it always reaches the editor.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !Cp1252::canEncode(typed)) {
        BoundControl::Beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void BoundMemo::insertFromMimeData(const QMimeData* source) {
    // Text that is pasted or dropped is refused as a whole when any character cannot be encoded.
    if (source && source->hasText() && !Cp1252::canEncode(source->text())) {
        BoundControl::Beep();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void BoundMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    handleFocusOut(event);
}
