#pragma once

#include <QString>
#include <QStringView>

// The one reading of an integer given as text for a field (typed in a box, set as a string, loaded
// from a datapacket), and the two messages that refuse one.
namespace IntegerText {

// Blanks around the text are ignored; then an optional sign and digits, however many: a number
// too long for 64 bits is out of range like any other. Raises VarnoError with one of the messages
// below when the text is not such a number or the number lies outside lo..hi.
qint64 parse(QStringView text, const QString& field, qint64 lo, qint64 hi);

// "'1-2' is not a valid integer value for field 'S2_NUnitaUsoA'"
[[noreturn]] void raiseInvalid(const QString& text, const QString& field);
// "40000 is not a valid value for field 'S2_NUnitaUsoA'. The allowed range is -32768 to 32767"
[[noreturn]] void raiseOutOfRange(double value, const QString& field, qint64 lo, qint64 hi);

} // namespace IntegerText
