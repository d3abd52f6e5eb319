#pragma once

#include "form/ControlDef.h"

#include <QList>
#include <QString>
#include <QVariant>

// The coded answers of the paper form: for every field whose value is one of a fixed set of
// codes, each code with the text the paper prints for it. The page tables take the items of
// their radio groups and choice boxes from here, the page drawing prints the meanings from here,
// and the office outputs (the codebook, the labels in place of codes) read the same table.

// One code of a field and the text printed for it ("E", "Edificio INAGIBILE").
struct Codice {
    QVariant valore; // as the field stores it: a number, a text or a Boolean
    QString testo;   // the printed meaning; empty where the paper prints none
};

// How the control of a field shows an item, built from the code and its meaning.
enum class FormaVoce {
    Testo,           // the meaning alone ("fino al 1919 ", ">12", "Limitati")
    CodiceESpazio,   // code, blank, meaning ("1 Cresta", "A Assenti")
    LetteraECodice,  // a, b, c ... then " - ", meaning and the code in brackets ("a - Rudere (RU)")
    NessunaDicitura, // the button has no caption: the page prints the code and meaning beside it
};

struct CampoCodificato {
    QString campo;
    FormaVoce forma = FormaVoce::NessunaDicitura;
    QList<Codice> codici;
};

// Every coded field of the form record, in record order.
const QList<CampoCodificato>& CampiCodificati();
// The codes of one field; nullptr for a field that is not coded.
const CampoCodificato* CodiciDi(const QString& campo);
// The printed meaning of a stored value; empty when the field is not coded or no code matches.
QString SignificatoDi(const QString& campo, const QVariant& valore);
// The caption or description the control of the field shows for its i-th code.
QString VoceDi(const CampoCodificato& campo, int i);
// The items of the radio group or choice box of a coded field, in the order of its codes.
QList<ControlItem> VociDi(const QString& campo);

// The label of a field as the paper prints it: the number of its section and the question
// ("8 Esito di agibilità", "4 Danno A1"); the field's name for a field outside the sections.
QString EtichettaCampo(const QString& campo);
