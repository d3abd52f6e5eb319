/*
 * Gives one column of a Dataset's current record a typed face. A field is bound while its dataset
 * is open and it has a column index; unbound, it reads as null and raises on writes. asString and
 * setAsString turn values to and from text by kind: String and Memo through Windows-1252, Graphic
 * and Blob byte for byte as Latin-1, dates as day/month/year. Integer text goes through
 * IntegerText::parse within the kind's range from minValue and maxValue.
 */
#include "record/Field.h"

#include "record/Cp1252.h"
#include "record/Dataset.h"
#include "record/IntegerText.h"
#include "record/VarnoError.h"

#include <limits>

bool Field::bound() const {
    return m_dataset->active() && m_column >= 0;
}

bool Field::isNull() const {
    return !value().isValid();
}

QVariant Field::value() const {
    return bound() ? m_dataset->value(m_column) : QVariant();
}

void Field::setValue(const QVariant& value) {
    // The message tells the two cases apart: an open dataset that gave this field no column, or a
    // closed dataset.
    if (!bound())
        throw VarnoError(m_dataset->active()
                             ? QStringLiteral("Field '%1' not found").arg(name())
                             : QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_dataset->setValue(m_column, value);
}

void Field::clear() {
    setValue(QVariant());
}

QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    switch (kind()) {
    case FieldKind::String:
    case FieldKind::Memo:
        return Cp1252::decode(v.toByteArray());
    case FieldKind::Graphic:
    case FieldKind::Blob:
        return QString::fromLatin1(v.toByteArray());
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A value at exactly midnight shows its date alone; any other time adds " hh:mm:ss".
        QString s = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (dt.time() != QTime(0, 0))
            s += dt.time().toString(QStringLiteral(" hh:mm:ss"));
        return s;
    }
    case FieldKind::Float:
        return QString::number(v.toDouble());
    case FieldKind::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldKind::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldKind::WideString:
        return v.toString();
    default:
        return QString::number(v.toLongLong());
    }
}

void Field::setAsString(const QString& text) {
    switch (kind()) {
    case FieldKind::String:
    case FieldKind::Memo:
        setValue(Cp1252::encode(text));
        return;
    case FieldKind::Graphic:
    case FieldKind::Blob:
        // Each character becomes one byte, so asString gives the same text back.
        setValue(text.toLatin1());
        return;
    case FieldKind::WideString:
        setValue(text);
        return;
    case FieldKind::Float: {
        // Blank text makes the value null rather than raising.
        if (text.trimmed().isEmpty()) {
            clear();
            return;
        }
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            throw VarnoError(
                QStringLiteral("'%1' is not a valid floating-point value for field '%2'").arg(text, name()));
        setValue(d);
        return;
    }
    case FieldKind::Date:
    case FieldKind::Time: {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            clear();
            return;
        }
        if (kind() == FieldKind::Date) {
            const QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
            if (d.isValid()) {
                setValue(d);
                return;
            }
        } else {
            // The format with seconds is tried first; text such as "9:05" only matches the second.
            for (const char* fmt : {"H:mm:ss", "H:mm"}) {
                const QTime tm = QTime::fromString(t, QString::fromLatin1(fmt));
                if (tm.isValid()) {
                    setValue(tm);
                    return;
                }
            }
        }
        throw VarnoError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    case FieldKind::Boolean: {
        const QString t = text.trimmed().toLower();
        if (t.isEmpty())
            clear();
        else if (t == u"true" || t == u"t" || t == u"1" || t == u"yes")
            setValue(true);
        else if (t == u"false" || t == u"f" || t == u"0" || t == u"no")
            setValue(false);
        else
            throw VarnoError(
                QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, name()));
        return;
    }
    case FieldKind::DateTime: {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            clear();
            return;
        }
        for (const char* fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
            if (dt.isValid()) {
                // The parsed date and time are kept but stamped as UTC.
                setValue(QDateTime(dt.date(), dt.time(), Qt::UTC));
                return;
            }
        }
        throw VarnoError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    default: {
        // Only truly empty text clears an integer; other text, blanks included, goes to
        // IntegerText::parse.
        if (text.isEmpty()) {
            clear();
            return;
        }
        // Example: for SmallInt the range passed is -32768 to 32767.
        setValue(IntegerText::parse(text, name(), minValue(kind()), maxValue(kind())));
    }
    }
}

int Field::asInteger() const {
    // A null value gives 0, as QVariant does for an invalid value; the same holds for false, a
    // null date-time and empty bytes in the readers below.
    return value().toInt();
}

bool Field::asBoolean() const {
    return value().toBool();
}

QDateTime Field::asDateTime() const {
    return value().toDateTime();
}

QByteArray Field::asBytes() const {
    return value().toByteArray();
}

qint64 Field::minValue(FieldKind kind) {
    switch (kind) {
    case FieldKind::SmallInt:
        return std::numeric_limits<qint16>::min();
    case FieldKind::LargeInt:
        return std::numeric_limits<qint64>::min();
    // Integer, AutoInc and any other kind take the 32-bit range.
    default:
        return std::numeric_limits<qint32>::min();
    }
}

qint64 Field::maxValue(FieldKind kind) {
    switch (kind) {
    case FieldKind::SmallInt:
        return std::numeric_limits<qint16>::max();
    case FieldKind::LargeInt:
        return std::numeric_limits<qint64>::max();
    default:
        return std::numeric_limits<qint32>::max();
    }
}
