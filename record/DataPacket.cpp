/*
 * Carries out the datapacket's name lookups, turns error codes into messages and VarnoError
 * exceptions, guards readers against implausible cell counts, and converts between dates and the
 * packet's day numbers and milliseconds.
 */
#include "record/DataPacket.h"

#include "record/VarnoError.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

// When names repeat regardless of case, the first one wins.
const PacketProperty* findProperty(const QList<PacketProperty>& list, const QByteArray& name) {
    for (const PacketProperty& p : list)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

const PacketProperty* PacketColumn::property(const QByteArray& name) const {
    return findProperty(properties, name);
}

const PacketProperty* DataPacket::property(const QByteArray& name) const {
    return findProperty(properties, name);
}

// An unknown code gives an empty message.
QString DataPacketError::message(int code) {
    switch (code) {
    case Mismatch:
        return QStringLiteral("Mismatch in datapacket.");
    case NoMetaData:
        return QStringLiteral("Datapacket contains no meta data.");
    case NullFieldName:
        return QStringLiteral("Field name can't be null, datapacket may be corrupted");
    case InvalidFieldType:
        return QStringLiteral("Invalid field type.");
    case OutOfMemory:
        return QStringLiteral("Insufficient memory for this operation.");
    case NotApplicable:
        return QStringLiteral("Operation not applicable.");
    case XmlFieldType:
        return QStringLiteral("Fieldtype not supported for XML.");
    case XmlDelayedFetch:
        return QStringLiteral("Delayed fetching not supported for XML.");
    default:
        return QString();
    }
}

void DataPacketError::raise(int code) {
    throw VarnoError(message(code), code);
}

// The product is taken in 64 bits so that it cannot overflow. For example, with 1000 bytes of
// input the plausible limit is max(1,048,576, 16,000) = 1,048,576 cells, so 2000 rows of 600
// columns (1,200,000 cells) raise Mismatch.
void DataPacketError::checkCells(qsizetype rows, qsizetype columns, qsizetype inputSize) {
    const qint64 cells = qint64(rows) * qint64(columns);
    const qint64 plausible = std::max<qint64>(qint64(1) << 20, qint64(inputSize) * 16);
    if (cells > plausible || qint64(rows) * RowCost + cells * CellCost > CellBudget)
        raise(Mismatch);
}

namespace {
// The Julian day of 0001-01-01, subtracted so that this date becomes day 1.
const qint64 FirstJulianDay = QDate(1, 1, 1).toJulianDay(); // day 1
// The day number of 9999-12-31.
const qint64 LastDay = QDate(9999, 12, 31).toJulianDay() - FirstJulianDay + 1;
} // namespace

qint64 DataPacketTime::dayNumber(const QDate& date) {
    return date.toJulianDay() - FirstJulianDay + 1;
}

QDate DataPacketTime::dateOfDay(qint64 day) {
    if (day < 1 || day > LastDay)
        return {};
    return QDate::fromJulianDay(day - 1 + FirstJulianDay);
}

double DataPacketTime::fromDateTime(const QDateTime& dateTime) {
    return double(dayNumber(dateTime.date()) * MsPerDay + dateTime.time().msecsSinceStartOfDay());
}

// Anything below one day (day 0) or from the start of the day after LastDay onward is rejected.
// For example, 86,401,500.6 rounds to day 1 and 1501 ms, or truncates to 1500 ms. The final check
// catches rounding that lifts a value just below the limit onto the next day.
bool DataPacketTime::split(double ms, qint64* day, qint64* msOfDay, bool truncate) {
    if (!std::isfinite(ms) || ms < double(MsPerDay) || ms >= double((LastDay + 1) * MsPerDay))
        return false;
    const qint64 whole = truncate ? qint64(ms) : std::llround(ms);
    *day = whole / MsPerDay;
    *msOfDay = whole % MsPerDay;
    return *day >= 1 && *day <= LastDay;
}

QDateTime DataPacketTime::toDateTime(double ms) {
    // Truncated like the XML rendering splits it, so a loaded form sends the value it holds.
    qint64 day = 0, m = 0;
    if (!split(ms, &day, &m, true))
        return {};
    // The date and time are labelled UTC as they stand, with no shift from local time.
    return QDateTime(dateOfDay(day), QTime::fromMSecsSinceStartOfDay(int(m)), Qt::UTC);
}
