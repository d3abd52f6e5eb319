/*
 * Parses a field's integer text within a range and raises VarnoError with the invalid-text or
 * out-of-range message.
 */
#include "record/IntegerText.h"

#include "record/VarnoError.h"

#include <algorithm>

qint64 IntegerText::parse(QStringView text, const QString& field, qint64 lo, qint64 hi) {
    const QStringView t = text.trimmed();
    // Index of the first digit, after an optional sign.
    const qsizetype digits = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    // An empty text or a lone sign is invalid; the message shows the text as given, blanks
    // included.
    if (t.size() == digits ||
        !std::all_of(t.begin() + digits, t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        raiseInvalid(text.toString(), field);
    bool fits = false;
    const qint64 n = t.toLongLong(&fits);
    if (!fits || n < lo || n > hi)
        raiseOutOfRange(fits ? double(n) : t.toDouble(), field, lo, hi);
    return n;
}

void IntegerText::raiseInvalid(const QString& text, const QString& field) {
    throw VarnoError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field));
}

void IntegerText::raiseOutOfRange(double value, const QString& field, qint64 lo, qint64 hi) {
    throw VarnoError(
        QString::asprintf("%.15g is not a valid value for field '%s'. The allowed range is %.15g to %.15g",
                          value, qUtf8Printable(field), double(lo), double(hi)));
}
