/*
 * Binds a line edit to a date-time field and adds a drop-down calendar in a popup window. Field
 * values reach the box through showValue and showText, which also switch the input mask on or off.
 * Typing and calendar picks mark a pending change. On focus out, handleFocusOut calls writeValue,
 * which reads the text with shownDate and writes only the date, keeping the stored time. m_showing
 * is set around every text change made by the code, so the textEdited handler and pick do not take
 * those changes for user edits.
 */
#include "pages/BoundDateEdit.h"

#include "pages/BoundEdit.h"
#include "record/Field.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

QString BoundDateEdit::ShortDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // The mask takes digits only, in parts of fixed width: a month shown by name is shown by
    // number, day and month with two digits, the year with four.
    f.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MM"));
    // Weekday names (ddd, dddd) are removed before the next step. Otherwise "dddd" would become
    // "dd" and the day would appear twice.
    f.replace(QRegularExpression(QStringLiteral("d{3,}")), QString());
    f.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    // This runs only when the year is short, for example "dd.MM.yy" becomes "dd.MM.yyyy". A format
    // that already holds yyyy would otherwise grow to eight year letters.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // Removes whitespace left at either end once a weekday name is dropped.
    f = f.trimmed();
    return f;
}

namespace {
// One digit place for each letter of the format; every other character is a literal.
QString maskOf(const QString& format) {
    // For example "dd/MM/yyyy" gives "99\/99\/9999;_". Each separator is escaped so that it stays
    // a literal even if it is also a mask character, and ";_" makes the underscore the blank of an
    // empty place.
    QString mask;
    for (QChar c : format) {
        if (c == u'd' || c == u'M' || c == u'y')
            mask += u'9';
        else
            mask += u'\\' + QString(c);
    }
    return mask + QStringLiteral(";_");
}
} // namespace

BoundDateEdit::BoundDateEdit(QWidget* parent)
    : QLineEdit(parent), BoundControl(this), m_format(ShortDateFormat()), m_mask(maskOf(m_format)) {
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(BoundEdit::StyleSheet());

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("BtnCalendario"));
    m_button->setArrowType(Qt::DownArrow);
    // The button takes no focus, so a click on it does not take the focus from the box.
    // openCalendar then moves it explicitly.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoRaise(false);
    connect(m_button, &QToolButton::clicked, this, &BoundDateEdit::openCalendar);

    // As a Qt::Popup, the calendar closes when the user clicks outside it. Each of the four
    // signals below leads to pick.
    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("CalendarioPopup"));
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(false);
    column->addWidget(m_calendar);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 4);
    m_today = new QPushButton(QStringLiteral("Today"), m_popup);
    m_clear = new QPushButton(QStringLiteral("Clear"), m_popup);
    m_today->setObjectName(QStringLiteral("BtnToday"));
    m_clear->setObjectName(QStringLiteral("BtnClear"));
    row->addWidget(m_today);
    row->addStretch();
    row->addWidget(m_clear);
    column->addLayout(row);
    connect(m_today, &QPushButton::clicked, this, [this] { pick(QDate::currentDate()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { pick(QDate()); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) { pick(d); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) { pick(d); });

    // The first user edit enters editing. If markModified fails because no record is open,
    // showValue puts back what the box showed before.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_showing && !modified() && !markModified())
            showValue(fieldValue());
    });
    // The box starts empty and without the focus, so it has no mask and shows no separators.
    showText(QString());
}

void BoundDateEdit::showText(const QString& text) {
    m_showing = true;
    const bool mask = hasFocus() || !text.isEmpty();
    // The mask is set only when its presence must change. Setting the mask rewrites the text.
    if (inputMask().isEmpty() != !mask)
        setInputMask(mask ? m_mask : QString());
    setText(text);
    m_showing = false;
}

bool BoundDateEdit::blank() const {
    const QString t = text();
    // Mask separators and blanks are no content; only a digit makes the box non-blank.
    return !std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

QDate BoundDateEdit::shownDate() const {
    if (blank())
        return {};
    // A partly filled text, or one that names no real day, gives a null QDate.
    return QDate::fromString(text(), m_format);
}

void BoundDateEdit::showValue(const QVariant& value) {
    setReadOnly(!field());
    const QDate d = value.isValid() ? value.toDateTime().date() : QDate();
    // A null field or no open record gives empty text; showText then drops the mask unless the box
    // has the focus.
    showText(d.isValid() ? d.toString(m_format) : QString());
}

bool BoundDateEdit::writeValue(Field* f, QString*) {
    if (blank()) {
        f->clear();
        return true;
    }
    const QDate d = shownDate();
    if (!d.isValid()) {
        // Text that is no date (31 February, month 13, a part left blank) leaves the stored
        // date as it was; the box shows it again.
        return true;
    }
    // Only the date is edited; a stored time of day stays.
    const QDateTime old = f->asDateTime();
    // The date typed is combined with the stored time of day, for example 14:30. An empty field
    // gives 00:00. The value is in UTC.
    f->setValue(QDateTime(d, old.isValid() ? old.time() : QTime(0, 0), Qt::UTC));
    return true;
}

void BoundDateEdit::written() {
    // This matches the writeValue case that left the field as it was, so only unreadable text
    // beeps.
    if (!blank() && !shownDate().isValid())
        BoundControl::Beep(); // the box is about to show the stored date again
}

void BoundDateEdit::pick(const QDate& d) {
    m_popup->hide();
    // The popup closes even when the pick is ignored, for example when the box is read-only or no
    // record is open.
    if (!field() || isReadOnly() || !markModified())
        return;
    setFocus(Qt::PopupFocusReason);
    m_showing = true;
    // The mask is set before the text so the date fills its places. An empty date ("Clear") leaves
    // a blank box, which writeValue turns into null on focus out.
    setInputMask(m_mask);
    setText(d.isValid() ? d.toString(m_format) : QString());
    m_showing = false;
}

void BoundDateEdit::openCalendar() {
    if (!field() || isReadOnly())
        return;
    setFocus(Qt::MouseFocusReason);
    const QDate d = shownDate();
    m_calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // If the popup would reach past the bottom of the screen, it opens above the box instead.
        if (at.y() + m_popup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The left edge is clamped so the popup stays on screen. std::max keeps the upper bound at
        // or above the lower one, which std::clamp requires, when the popup is wider than the
        // available area.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    // The calendar gets the keyboard, so arrows and Enter pick a date.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void BoundDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reset();
        selectAll();
        event->accept();
        return;
    }
    // Opens the calendar for F4 with any modifiers, or for Down with Alt.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_F4) &&
        (event->key() == Qt::Key_F4 || event->modifiers() & Qt::AltModifier)) {
        openCalendar();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Any printable character other than a digit beeps and is swallowed. Ctrl and Alt
        // combinations, and keys without printable text such as Backspace and the arrows, go on to
        // QLineEdit.
        if (!field() || isReadOnly() || !typed.at(0).isDigit()) {
            BoundControl::Beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void BoundDateEdit::focusInEvent(QFocusEvent* event) {
    // The mask is set before QLineEdit handles the focus, so the caret lands in the masked text.
    if (inputMask().isEmpty()) {
        m_showing = true;
        setInputMask(m_mask);
        m_showing = false;
    }
    QLineEdit::focusInEvent(event);
    // Entering by Tab, Backtab or a shortcut selects all. A mouse click keeps the caret where it
    // was placed.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
        event->reason() == Qt::ShortcutFocusReason)
        selectAll();
}

void BoundDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The calendar popup or a switch to another window leaves the pending change as it is.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    handleFocusOut(event);
    // Redrawing from the field drops the separators of an empty box once the focus has left.
    if (!modified())
        showValue(fieldValue()); // an empty box loses its separators
}

void BoundDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // For example, a height of 21 gives a 17-pixel button 19 pixels high at the right edge. The
    // text margin keeps the text from running under the button.
    const int w = std::min(height(), 17);
    m_button->setGeometry(width() - w - 1, 1, w, height() - 2);
    setTextMargins(0, 0, w, 0);
}

void BoundDateEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
