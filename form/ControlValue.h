#pragma once

#include <QString>

class Dataset;
class Field;
class QPainter;
struct ControlDef;

// The value of a control on paper: what each control kind shows of its field, drawn in the
// control's box through a painter whose transformation maps page coordinates onto its device.
// Texts stay texts on the device.

// The field a control shows, when the record has it and it is bound; nullptr otherwise.
const Field* ControlField(const ControlDef& def, const Dataset& record);

// What a control shows of its field, as text: the display text of edits, spin edits and labels
// (dates dd/mm/yyyy), the chosen item's text of a choice box; empty for null, for the other
// kinds and for no field.
QString ControlText(const ControlDef& def, const Field* f);

// The value of one control in its box; nothing for an invisible control or an empty value.
void DrawControlValue(QPainter& painter, const ControlDef& def, const Field* f);

// A printed page (1 to 3) with the values of the record's current row: the page art, then each
// control of the page's table.
void DrawFilledPage(QPainter& painter, int page, const Dataset& record);
