#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include "form/ControlDef.h"

class Dataset;
class Field;
class QPainter;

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

// A text that does not fit its box even in the smallest lettering allowed on paper (6 points):
// the box shows its beginning ending in "…(segue)", and the whole text goes onto a continuation
// sheet.
struct CutText {
    ControlDef def;
    QString text;
};
// The record's cut texts on a sheet where one page unit measures `pointsPerUnit` points, in page
// and table order, each field once.
QList<CutText> CutTexts(const Dataset& record, qreal pointsPerUnit);
// How the continuation sheet names a field: its section and the caption the page prints for it,
// as "Sezione 9 - Annotazioni".
QString PaperCaption(const QString& field);
// The lines of a text in the given lettering and width, as the boxes break them: at a blank where
// there is one, else at the edge (a long word breaks there), and at each line break of the text.
QStringList RigheTesto(const QString& text, const QFont& font, qreal width);
