/*
 * Keeps rows of QVariant under a list of column definitions and a current row, with the states
 * Inactive, Browse, Edit and Insert. Field objects are bound to columns by name. They come from
 * createFields (persistent) or are made from the columns at each opening (dynamic), and fields()
 * prefers the persistent ones. Every value entering a row passes through normalise, so each kind
 * keeps one form. setValue enters Edit by itself, and post or cancel returns to Browse. Saving
 * turns the dataset into a packet through DatasetPacket and writes binary or XML. Loading picks
 * the reader by magic and closes again on any failure. The packet caches persist from call to
 * call.
 */
#include "record/Dataset.h"

#include "record/BinaryPacketReader.h"
#include "record/BinaryPacketWriter.h"
#include "record/Cp1252.h"
#include "record/DatasetPacket.h"
#include "record/IntegerText.h"
#include "record/RegularFile.h"
#include "record/SafeFile.h"
#include "record/VarnoError.h"
#include "record/XmlPacketReader.h"
#include "record/XmlPacketWriter.h"

#include <QDir>
#include <QHash>
#include <limits>
#include <new>

namespace {

// With a name set, the message reads "name: message", e.g. "Orders: Field 'X' not found".
[[noreturn]] void fail(const QString& datasetName, const QString& message) {
    throw VarnoError(datasetName.isEmpty() ? message : QStringLiteral("%1: %2").arg(datasetName, message));
}

// A quoted default gives its inner text ('abc' gives abc). Text that parses as an int gives that
// number (42). Anything else is kept as text; a lone quote is too short to count as quoted.
QVariant evalDefault(const FieldDef& def) {
    const QString& e = def.defaultExpr;
    if (e.size() >= 2 && e.startsWith(u'\'') && e.endsWith(u'\''))
        return QVariant(e.mid(1, e.size() - 2));
    bool ok = false;
    const int n = e.toInt(&ok);
    return ok ? QVariant(n) : QVariant(e);
}

// The value of an integer field: a text as typed, a number as it is; either within the kind's range.
qint64 integerOf(const FieldDef& def, const QVariant& value) {
    // Text is parsed against the kind's range. Any other value must convert to qint64 and lie
    // within [lo, hi], or it raises.
    const qint64 lo = Field::minValue(def.kind), hi = Field::maxValue(def.kind);
    if (value.typeId() == QMetaType::QString)
        return IntegerText::parse(value.toString(), def.name, lo, hi);
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        IntegerText::raiseInvalid(value.toString(), def.name);
    if (n < lo || n > hi)
        IntegerText::raiseOutOfRange(double(n), def.name, lo, hi);
    return n;
}

} // namespace

struct Dataset::PacketCaches {
    DatasetPacket::Cache columns;
    XmlPacketWriter::FieldCache xmlFields;
};

Dataset::Dataset(const QString& name, QObject* parent)
    : QObject(parent), m_packetCaches(std::make_unique<PacketCaches>()), m_name(name) {}

Dataset::~Dataset() = default;

void Dataset::createFields(const QList<FieldDef>& defs) {
    close();
    m_persistent.clear();
    for (const FieldDef& d : defs)
        m_persistent.push_back(std::unique_ptr<Field>(new Field(this, d)));
    m_fieldsIndexed = false;
}

// When names repeat, the first field keeps the name, matching how columnIndex and bindFields pick
// the first column.
void Dataset::indexFields() const {
    m_fieldsIndexed = true;
    m_fieldsByName.clear();
    m_fieldsByName.reserve(qsizetype(fields().size()));
    for (const auto& f : fields())
        if (!m_fieldsByName.contains(f->name()))
            m_fieldsByName.insert(f->name(), f.get());
}

const std::vector<std::unique_ptr<Field>>& Dataset::fields() const {
    return m_persistent.empty() ? m_dynamic : m_persistent;
}

// The name index is rebuilt lazily after the fields change. An unknown name gives nullptr, while
// fieldByName raises instead.
Field* Dataset::field(const QString& name) const {
    if (!m_fieldsIndexed)
        indexFields();
    return m_fieldsByName.value(name);
}

Field* Dataset::fieldByName(const QString& name) const {
    if (Field* f = field(name))
        return f;
    fail(m_name, QStringLiteral("Field '%1' not found").arg(name));
}

int Dataset::columnIndex(const QString& name) const {
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return int(i);
    return -1;
}

void Dataset::createDataSet() {
    close();
    QList<FieldDef> cols;
    cols.reserve(qsizetype(m_persistent.size()));
    for (const auto& f : m_persistent)
        cols.append(f->def());
    // Reopens with the persistent fields' definitions, no rows and the auto-increment counter at
    // 1.
    open(cols, {}, 1);
}

void Dataset::open(const QList<FieldDef>& columns, QList<Row> rows, int autoIncValue) {
    close();
    m_columns = columns;
    m_rows = std::move(rows);
    // Each row is padded or cut to the column count so that indexing by column stays within range.
    for (Row& r : m_rows)
        if (r.size() != m_columns.size())
            r.resize(m_columns.size());
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_autoInc = autoIncValue;
    m_changeCount = 0;
    bindFields();
    setState(State::Browse);
    emit recordChanged();
}

// Closing an inactive dataset emits nothing. Fields are kept but unbound from their columns.
void Dataset::close() {
    if (m_state == State::Inactive)
        return;
    m_rows.clear();
    m_current = -1;
    m_editBackup.clear();
    m_modified = false;
    m_changeCount = 0;
    for (const auto& f : fields())
        f->m_column = -1;
    setState(State::Inactive);
    emit recordChanged();
}

void Dataset::bindFields() {
    // Field objects made from the columns are made again only when the columns differ from
    // those of the last opening (a send opens file after file of the same form record).
    const auto sameColumns = [this] {
        if (m_dynamic.size() != size_t(m_columns.size()))
            return false;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (!(m_dynamic[size_t(i)]->def() == m_columns[i]))
                return false;
        return true;
    };
    if (m_persistent.empty() && !sameColumns()) {
        m_dynamic.clear();
        for (const FieldDef& d : m_columns)
            m_dynamic.push_back(std::unique_ptr<Field>(new Field(this, d)));
        m_fieldsIndexed = false;
    }
    QHash<QString, int> columnOf; // the first column of each name, as columnIndex() finds it
    columnOf.reserve(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (!columnOf.contains(m_columns[i].name))
            columnOf.insert(m_columns[i].name, int(i));
    // A field with no column of its name gets -1.
    for (const auto& f : fields())
        f->m_column = columnOf.value(f->name(), -1);
}

void Dataset::checkActive() const {
    if (m_state == State::Inactive)
        fail(m_name, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::checkRecord() const {
    checkActive();
    if (m_current < 0)
        fail(m_name, QStringLiteral("Cannot perform this operation on an empty dataset"));
}

void Dataset::append() {
    checkActive();
    // Posts any pending edit before the new row is added.
    checkBrowseMode();
    Row row(m_columns.size());
    m_editBackup.clear();
    m_rows.append(row);
    m_current = int(m_rows.size() - 1);
    Row& r = m_rows[m_current];
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const FieldDef& c = m_columns[i];
        // An AutoInc column takes the counter and advances it; cancelling the insert steps it
        // back, so the same number is used again.
        if (c.kind == FieldKind::AutoInc)
            r[i] = m_autoInc++;
        else if (!c.defaultExpr.isEmpty())
            r[i] = normalise(c, evalDefault(c));
    }
    m_modified = false;
    setState(State::Insert);
    // The new-record initialisation runs before the record is shown: controls then show the
    // initialised record once instead of its empty values first.
    emit newRecord(this);
    emit recordChanged();
}

void Dataset::edit() {
    checkRecord();
    if (editing())
        return;
    m_editBackup = m_rows[m_current];
    m_modified = false;
    setState(State::Edit);
}

void Dataset::post() {
    if (!editing())
        fail(m_name, QStringLiteral("Dataset not in edit or insert mode"));
    // Only posts that inserted a row or changed a value count as changes.
    if (m_state == State::Insert || m_modified)
        ++m_changeCount;
    m_editBackup.clear();
    m_modified = false;
    setState(State::Browse);
}

void Dataset::cancel() {
    if (m_state == State::Insert) {
        m_rows.removeAt(m_current);
        // The inserted row was appended last, so after removing it the new last row becomes
        // current.
        m_current = m_rows.isEmpty() ? -1 : int(m_rows.size() - 1);
        --m_autoInc;
    } else if (m_state == State::Edit) {
        m_rows[m_current] = m_editBackup;
    } else {
        return;
    }
    m_editBackup.clear();
    m_modified = false;
    setState(State::Browse);
    emit recordChanged();
}

void Dataset::checkBrowseMode() {
    if (editing())
        post();
}

QVariant Dataset::value(int column) const {
    if (m_current < 0 || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[m_current][column];
}

void Dataset::setValue(int column, const QVariant& value) {
    checkRecord();
    if (column < 0 || column >= m_columns.size())
        fail(m_name, QStringLiteral("Field index out of range"));
    const FieldDef& c = m_columns[column];
    if (c.readOnly)
        fail(m_name, QStringLiteral("Field '%1' cannot be modified").arg(c.name));
    const QVariant v = normalise(c, value);
    if (!editing())
        edit(); // automatic edit, as bound controls expect
    QVariant& slot = m_rows[m_current][column];
    // Equal values leave the modified flag and the signal untouched, although the dataset has
    // already entered Edit.
    if (slot.isValid() == v.isValid() && slot == v)
        return;
    slot = v;
    m_modified = true;
    emit fieldChanged(column, c.name);
}

void Dataset::saveToFile(const QString& path, PacketFormat format) {
    checkActive();
    checkBrowseMode();
    const QByteArray bytes = MemoryAsError([&] {
        const DataPacket packet = DatasetPacket::fromDataset(*this, &m_packetCaches->columns);
        // Writes XML when asked to, or when the format follows the extension and the path ends in
        // .xml (any case); otherwise writes binary.
        const bool xml = format == PacketFormat::Xml ||
                         (format == PacketFormat::ByExtension && path.endsWith(u".xml", Qt::CaseInsensitive));
        return xml ? XmlPacketWriter::write(packet, &m_packetCaches->xmlFields)
                   : BinaryPacketWriter::write(packet);
    });
    // A temporary file beside the target takes the bytes and is renamed over it only when all
    // of them are on disk: a failed save never leaves a form file cut short.
    QString reason;
    if (!SafeFile::replace(path, bytes, &reason))
        throw VarnoError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

void Dataset::loadFromFile(const QString& path) {
    close();
    QByteArray data;
    QString reason;
    if (!MemoryAsError([&] { return RegularFile::read(path, &data, &reason); }))
        throw VarnoError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    // An empty file is refused before any format is detected.
    if (data.isEmpty())
        fail(m_name, QStringLiteral("Missing data provider or data packet"));
    try {
        MemoryAsError([&] {
            // Data without the binary magic goes to the XML reader.
            DataPacket packet = BinaryPacketReader::hasMagic(data) ? BinaryPacketReader::read(data)
                                                                   : XmlPacketReader::read(data);
            data = QByteArray(); // the file's bytes are not needed once read
            DatasetPacket::open(*this, std::move(packet), &m_packetCaches->columns);
        });
    } catch (...) {
        // Closes again so that a failed load leaves the dataset Inactive rather than half filled.
        close();
        throw;
    }
}

QByteArray Dataset::xmlData() {
    checkActive();
    checkBrowseMode();
    return MemoryAsError([&] {
        return XmlPacketWriter::write(DatasetPacket::fromDataset(*this, &m_packetCaches->columns),
                                      &m_packetCaches->xmlFields);
    });
}

void Dataset::mergeChangeLog() {
    checkActive();
    // Only the change counter is reset; rows are left as they are.
    m_changeCount = 0;
}

void Dataset::markChanged() {
    checkRecord();
    ++m_changeCount;
}

QVariant Dataset::normalise(const FieldDef& def, const QVariant& value) {
    // A null or invalid input gives an invalid QVariant for every kind.
    if (!value.isValid() || value.isNull())
        return {};
    switch (def.kind) {
    case FieldKind::String:
    case FieldKind::Memo: {
        QByteArray b =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : Cp1252::encode(value.toString());
        // Bytes are kept as given, and text is encoded to Windows-1252 before the size limit
        // applies, e.g. size 3 cuts "abcd" to "abc". An empty memo counts as null.
        if (def.kind == FieldKind::String && def.size > 0 && b.size() > def.size)
            b.truncate(def.size);
        if (def.kind == FieldKind::Memo && b.isEmpty())
            return {};
        return b;
    }
    case FieldKind::Graphic:
    case FieldKind::Blob: {
        const QByteArray b = value.toByteArray();
        return b.isEmpty() ? QVariant() : QVariant(b);
    }
    case FieldKind::LargeInt:
        return integerOf(def, value);
    case FieldKind::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw VarnoError(QStringLiteral("'%1' is not a valid floating-point value for field '%2'")
                                 .arg(value.toString(), def.name));
        return d;
    }
    case FieldKind::Date: {
        // Date and Time take their part of a date-time value; an invalid result is stored as null.
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Time: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldKind::WideString: {
        QString t = value.toString();
        if (def.size > 0 && t.size() > def.size)
            t.truncate(def.size);
        return t;
    }
    case FieldKind::AutoInc:
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return int(integerOf(def, value));
    case FieldKind::Boolean:
        return value.toBool();
    case FieldKind::DateTime: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // A non-UTC value keeps its wall-clock date and time and is relabelled UTC, e.g. 10:00
        // local becomes 10:00 UTC.
        if (dt.timeSpec() != Qt::UTC)
            dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
        return dt;
    }
    }
    // Any kind the switch does not list is stored as given.
    return value;
}

void Dataset::setState(State state) {
    // stateChanged is emitted only when the state actually changes.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}
