/*
 * Builds, once, a table of every coded field with its codes and their printed meanings, sorted
 * into the order of the record schema, and answers lookups against it. CodiciDi finds a field
 * through a hash of pointers into that static table. SignificatoDi and VociDi both go through
 * CodiciDi, and VoceDi shapes an item caption from a code according to the field's FormaVoce.
 * EtichettaCampo stands apart: it labels any field name from two fixed tables, falling back to the
 * name itself.
 */
#include "form/Codici.h"

#include "record/FieldDef.h"

#include <QHash>
#include <algorithm>
#include <cstring>

namespace {

// Numbers the meanings from 1 in the order given, as Int codes: {"via", "corso"} gives 1 via, 2
// corso.
QList<Codice> numerati(std::initializer_list<const char*> testi) {
    QList<Codice> c;
    int n = 1;
    for (const char* t : testi)
        c.append({n++, QString::fromUtf8(t)});
    return c;
}

// Codes that are letters, each with its meaning: "A", "B" ... skipping the letters not given.
QList<Codice> lettere(const char* codici, std::initializer_list<const char*> testi) {
    // Takes the code letters from codici one by one, in step with the meanings, so a gap in the
    // alphabet there becomes a gap in the codes. The string needs at least as many letters as
    // there are meanings; letters beyond them go unused.
    QList<Codice> c;
    const char* l = codici;
    for (const char* t : testi)
        c.append({QString(QLatin1Char(*l++)), QString::fromUtf8(t)});
    return c;
}

// Every field is appended through the campo lambda in an order that the final sort replaces. The
// result is kept by CampiCodificati for the rest of the program.
QList<CampoCodificato> costruisci() {
    using F = FormaVoce;
    QList<CampoCodificato> t;
    const auto campo = [&t](const char* nome, F forma, QList<Codice> codici) {
        t.append({QString::fromLatin1(nome), forma, std::move(codici)});
    };

    // Section 1.
    campo("S1_TipoIndirizzo", F::NessunaDicitura, numerati({"via", "corso", "vicolo", "piazza", "altro"}));
    campo("S1_TipoPosizione", F::NessunaDicitura,
          numerati({"Isolato", "Interno", "D'estremità", "D'angolo"}));

    // Section 2.
    QList<Codice> piani;
    // Storey counts 1 to 12 are codes whose meaning is their own number; anything above is the
    // single code 13.
    for (int i = 1; i <= 12; ++i)
        piani.append({i, QString::number(i)});
    piani.append({13, QStringLiteral(">12")});
    campo("S2_NPianiTotali", F::Testo, piani);
    campo("S2_AltezzaMediaPiano", F::NessunaDicitura,
          numerati({"≤ 2.50", "2.50 ÷ 3.50", "3.50 ÷ 5.0", "> 5.0"}));
    campo("S2_PianiInterrati", F::NessunaDicitura, lettere("ABCD", {"0", "1", "2", "≥3"}));
    campo("S2_SuperficieMediaPiano", F::NessunaDicitura,
          lettere("ABCDEFGHILMNOPQR", {"≤ 50", "50 ÷ 70", "70 ÷ 100", "100 ÷ 130", "130 ÷ 170", "170 ÷ 230",
                                       "230 ÷ 300", "300 ÷ 400", "400 ÷ 500", "500 ÷ 650", "650 ÷ 900",
                                       "900 ÷ 1200", "1200 ÷ 1600", "1600 ÷ 2200", "2200 ÷ 3000", "> 3000"}));
    // The boxes show these descriptions exactly: one blank after 1919 in the first, two before
    // "al" in the second.
    const QList<Codice> epoche =
        numerati({"fino al 1919 ", "dal 1919  al 1945", "dal 1946 al 1961", "dal 1962 al 1971",
                  "dal 1972 al 1981", "dal 1982 al 1991", "dal 1992 al 2001", "dal 2002 in poi"});
    campo("S2_EtaCostruzione", F::Testo, epoche);
    campo("S2_EtaRistrutturazione", F::Testo, epoche);
    campo("S2_Utilizzazione", F::NessunaDicitura,
          lettere("ABCDEFG",
                  {"> 65%", "30 ÷ 65%", "< 30%", "Non utilizz.", "In costruz.", "Non finito", "Abbandon."}));
    campo("S2_Proprieta", F::NessunaDicitura, lettere("AB", {"Pubblica", "Privata"}));

    // Section 3.
    campo("S3_TM_F", F::NessunaDicitura, {{true, QStringLiteral("SI")}, {false, QStringLiteral("NO")}});
    campo("S3_RegolaritaPianta", F::NessunaDicitura, lettere("AB", {"Non regolare", "Regolare"}));
    campo("S3_RegolaritaTamponature", F::NessunaDicitura, lettere("AB", {"Non regolare", "Regolare"}));
    campo("S3_Copertura", F::NessunaDicitura,
          numerati(
              {"Spingente pesante", "Non spingente pesante", "Spingente leggera", "Non spingente leggera"}));

    // Section 7.
    campo("S7_MorfologiaSito", F::CodiceESpazio,
          numerati({"Cresta", "Pendio Forte", "Pendio Leggero", "Pianura"}));
    campo("S7_Dissesto", F::CodiceESpazio,
          lettere("ABCD", {"Assenti", "Generati dal sisma", "Acuiti dal sisma", "Preesistenti"}));

    // Section 8.
    for (const char* sezione : {"S8_RischioSez_3_4", "S8_RischioSez_5", "S8_RischioSez_6", "S8_RischioSez_7"})
        campo(sezione, F::NessunaDicitura, numerati({"BASSO", "BASSO CON PROVVEDIMENTI", "ALTO"}));
    campo(
        "S8_Esito", F::NessunaDicitura,
        lettere("ABCDEF", {"Edificio AGIBILE",
                           "Edificio TEMPORANEAMENTE INAGIBILE (tutto o parte) ma AGIBILE con provvedimenti "
                           "di pronto intervento",
                           "Edificio PARZIALMENTE INAGIBILE",
                           "Edificio TEMPORANEAMENTE INAGIBILE da rivedere con approfondimento",
                           "Edificio INAGIBILE", "Edificio INAGIBILE per rischio esterno"}));
    campo("S8_AccuratezzaVisita", F::CodiceESpazio,
          numerati({"Solo dall'esterno", "Parziale", "Completa (> 2/3)", "Non eseguito per:"}));
    // The codes here are two-letter texts, matched as text by stessoCodice, and VoceDi gives them
    // the a, b, c ... captions.
    campo("S8_TipoVisitaNonEseguita", F::LetteraECodice,
          {{QStringLiteral("SR"), QStringLiteral("Sopralluogo Rifiutato")},
           {QStringLiteral("RU"), QStringLiteral("Rudere")},
           {QStringLiteral("DM"), QStringLiteral("Demolito")},
           {QStringLiteral("NT"), QStringLiteral("Proprietario non trovato")},
           {QStringLiteral("AL"), QStringLiteral("Altro")}});
    // Not suggested, limited (the one-star column), extended (the two-star column).
    const QList<Codice> misura = {
        {0, QString()}, {1, QStringLiteral("Limitati")}, {2, QStringLiteral("Estesi")}};
    // The twelve S8_PIRapidoSuggerito_n fields share the codes 0, 1 and 2. Code 0 has an empty
    // meaning, so SignificatoDi returns empty text for it, the same as when nothing matches.
    for (int n = 1; n <= 12; ++n)
        t.append({QStringLiteral("S8_PIRapidoSuggerito_%1").arg(n), F::Testo, misura});

    // In record order.
    QHash<QString, int> posizione;
    // Record positions come from SchemaScheda. A coded field missing from the schema gets position
    // 0 from value()'s default and so sorts at the front.
    const QList<FieldDef>& schema = SchemaScheda();
    for (int i = 0; i < schema.size(); ++i)
        posizione.insert(schema[i].name, i);
    // stable_sort keeps the building order between fields that have equal positions.
    std::stable_sort(t.begin(), t.end(), [&](const CampoCodificato& a, const CampoCodificato& b) {
        return posizione.value(a.campo) < posizione.value(b.campo);
    });
    return t;
}

// Matches a stored value against one code according to the code's type. An invalid or null value
// matches nothing.
bool stessoCodice(const QVariant& codice, const QVariant& valore) {
    if (!valore.isValid() || valore.isNull())
        return false;
    switch (codice.typeId()) {
    // A Boolean code matches only a Boolean value, so no text or number ever stands for it.
    case QMetaType::Bool:
        return valore.typeId() == QMetaType::Bool && valore.toBool() == codice.toBool();
    // An Int code accepts any value that converts to the same integer, so a stored text "3"
    // matches code 3. A Boolean is kept out because it would convert to 0 or 1.
    case QMetaType::Int: {
        bool ok = false;
        const qlonglong v = valore.toLongLong(&ok);
        return ok && valore.typeId() != QMetaType::Bool && v == codice.toLongLong();
    }
    // Letter and two-letter codes compare as text, exactly.
    default:
        return valore.typeId() != QMetaType::Bool && valore.toString() == codice.toString();
    }
}

} // namespace

// Built on the first call; later calls return the same table. The table never changes afterwards,
// so references and pointers into it stay valid.
const QList<CampoCodificato>& CampiCodificati() {
    static const QList<CampoCodificato> t = costruisci();
    return t;
}

const CampoCodificato* CodiciDi(const QString& campo) {
    // The hash holds pointers into the static table of CampiCodificati. Because that table never
    // changes, the hash can be built once and kept.
    static const QHash<QString, const CampoCodificato*> perNome = [] {
        QHash<QString, const CampoCodificato*> h;
        for (const CampoCodificato& c : CampiCodificati())
            h.insert(c.campo, &c);
        return h;
    }();
    // A name that is not coded gives nullptr.
    return perNome.value(campo, nullptr);
}

// The first code in list order that stessoCodice accepts wins. An uncoded field, or a value that
// matches no code, gives empty text.
QString SignificatoDi(const QString& campo, const QVariant& valore) {
    if (const CampoCodificato* c = CodiciDi(campo))
        for (const Codice& k : c->codici)
            if (stessoCodice(k.valore, valore))
                return k.testo;
    return {};
}

// i must be a valid index into campo.codici; nothing here checks it.
QString VoceDi(const CampoCodificato& campo, int i) {
    const Codice& k = campo.codici[i];
    switch (campo.forma) {
    case FormaVoce::Testo:
        return k.testo;
    // For example, code 1 with "Cresta" gives "1 Cresta".
    case FormaVoce::CodiceESpazio:
        return k.valore.toString() + u' ' + k.testo;
    // The letter comes from the item's position, not from its code: the second item, RU with
    // "Rudere", gives "b - Rudere (RU)".
    case FormaVoce::LetteraECodice:
        return QChar(u'a' + i) + QStringLiteral(" - ") + k.testo + QStringLiteral(" (") +
               k.valore.toString() + u')';
    case FormaVoce::NessunaDicitura:
        break;
    }
    return {};
}

// The item values are the codes themselves, so MatchItem can match the field's stored value
// against them. An uncoded field gives no items.
QList<ControlItem> VociDi(const QString& campo) {
    QList<ControlItem> voci;
    if (const CampoCodificato* c = CodiciDi(campo))
        for (int i = 0; i < c->codici.size(); ++i)
            voci.append({VoceDi(*c, i), c->codici[i].valore});
    return voci;
}

QString EtichettaCampo(const QString& campo) {
    // Names with a label of their own are looked up first. This keeps S3_TM_F from falling under
    // the S3_TM_ prefix below.
    static const QHash<QString, QString> fisse = [] {
        const std::pair<const char*, const char*> t[] = {
            {"CodiceRichiesta", "Codice Richiesta"},
            {"S1_Squadra", "1 Squadra"},
            {"S1_SchedaN", "1 Scheda n."},
            {"S1_Data", "1 Data"},
            {"S1_IstatReg", "1 Istat Reg."},
            {"S1_IstatProv", "1 Istat Prov."},
            {"S1_IstatComune", "1 Istat Comune"},
            {"S1_NAggregato", "1 N° aggregato"},
            {"S1_NEdificio", "1 N° edificio"},
            {"S1_CodLocIstat", "1 Cod. di Località Istat"},
            {"S1_TipoCarta", "1 Tipo carta"},
            {"S1_SezCensIstat", "1 Sez. di censimento Istat"},
            {"S1_NCarta", "1 N° carta"},
            {"S1_Foglio", "1 Dati Catastali: Foglio"},
            {"S1_Allegato", "1 Dati Catastali: Allegato"},
            {"S1_Particelle", "1 Dati Catastali: Particelle"},
            {"S1_Provincia", "1 Provincia"},
            {"S1_Comune", "1 Comune"},
            {"S1_Localita", "1 Frazione/Località"},
            {"S1_TipoIndirizzo", "1 Indirizzo: tipo"},
            {"S1_Via", "1 Indirizzo"},
            {"S1_NumeroCivico", "1 Num. Civico"},
            {"S1_TipoAltro", "1 Indirizzo: altro"},
            {"S1_CoordinataE", "1 Coordinate geografiche (ED50 – UTM): E"},
            {"S1_CoordinataN", "1 Coordinate geografiche (ED50 – UTM): N"},
            {"S1_Fuso", "1 Fuso"},
            {"S1_TipoPosizione", "1 Posizione edificio"},
            {"S1_DenominazioneEdificio", "1 Denominazione edificio o proprietario"},
            {"S1_CodiceUso", "1 Codice Uso"},
            {"S1_FotocopiaAggregato", "1 Fotocopia dell'aggregato strutturale"},
            {"S2_NPianiTotali", "2 N° Piani totali con interrati"},
            {"S2_AltezzaMediaPiano", "2 Altezza media di piano [m]"},
            {"S2_PianiInterrati", "2 Piani interrati"},
            {"S2_SuperficieMediaPiano", "2 Superficie media di piano [m²]"},
            {"S2_EtaCostruzione", "2 Età: costruzione"},
            {"S2_EtaRistrutturazione", "2 Età: ristrutturazione"},
            {"S2_Utilizzazione", "2 Utilizzazione"},
            {"S2_Proprieta", "2 Proprietà"},
            {"S2_Occupanti", "2 Occupanti"},
            {"S3_TM_F", "3 Tipologia F (Pilastri isolati)"},
            {"S3_AS_TelaiCA", "3 Altre strutture: Telai in c.a."},
            {"S3_AS_ParetiCA", "3 Altre strutture: Pareti in c.a."},
            {"S3_AS_TelaiAcciaio", "3 Altre strutture: Telai in acciaio"},
            {"S3_RegolaritaPianta", "3 Regolarità: Forma pianta ed elevazione"},
            {"S3_RegolaritaTamponature", "3 Regolarità: Disposizione tamponature"},
            {"S3_Copertura", "3 Copertura"},
            {"S7_MorfologiaSito", "7 Morfologia del sito"},
            {"S7_Dissesto", "7 Dissesti (in atto o temuti)"},
            {"S7_DissestoVersantiIncombenti", "7 Dissesti: Versanti incombenti"},
            {"S7_DissestoTerrenoFondazione", "7 Dissesti: Terreno di fondazione"},
            {"S8_RischioSez_3_4", "8 Rischio strutturale (sez. 3 e 4)"},
            {"S8_RischioSez_5", "8 Rischio non strutturale (sez. 5)"},
            {"S8_RischioSez_6", "8 Rischio esterno (sez. 6)"},
            {"S8_RischioSez_7", "8 Rischio geotecnico (sez. 7)"},
            {"S8_Esito", "8 Esito di agibilità"},
            {"S8_AccuratezzaVisita", "8 Accuratezza della visita"},
            {"S8_TipoVisitaNonEseguita", "8 Visita non eseguita per"},
            {"S8_VisitaNonEseguitaAltro", "8 Visita non eseguita: altro"},
            {"S8_UnitaImmobiliariInagibili", "8 N° unità immobiliari inagibili"},
            {"S8_NucleiFamiliariEvaquati", "8 N° nuclei familiari evacuati"},
            {"S8_NumeroPersoneEvaquate", "8 N° persone evacuate"},
            {"S9_Argomento", "9 Argomento"},
            {"S9_Annotazioni", "9 Annotazioni"},
            {"S9_Foto", "9 Fotografia"},
            {"S9_Compilatore", "9 Nome del compilatore"},
            {"S9_Firma", "9 Firma del compilatore"},
        };
        // The names are ASCII and read as Latin-1. The labels hold characters such as ° and à, so
        // they are read as UTF-8.
        QHash<QString, QString> h;
        for (const auto& [nome, etichetta] : t)
            h.insert(QString::fromLatin1(nome), QString::fromUtf8(etichetta));
        return h;
    }();
    const auto it = fisse.constFind(campo);
    if (it != fisse.cend())
        return *it;

    // The grids and numbered rows: the section, the grid, the printed cell.
    const std::pair<const char*, const char*> prefissi[] = {
        {"S2_NUnitaUso", "2 N° unità d'uso "},
        {"S3_TM_", "3 Tipologia "},
        {"S4_Danno_", "4 Danno "},
        {"S4_PI_", "4 Provvedimenti di P.I. eseguiti "},
        {"S5_", "5 Danni non strutturali "},
        {"S6_", "6 Pericolo esterno "},
        {"S8_PIRapidoSuggeritoDes_", "8 Provvedimento suggerito, descrizione "},
        {"S8_PIRapidoSuggerito_", "8 Provvedimento suggerito "},
    };
    // The first prefix the name starts with wins, and its label is followed by the rest of the
    // name: S4_Danno_A1 gives "4 Danno A1". strlen counts characters correctly here because every
    // prefix is ASCII.
    for (const auto& [prefisso, etichetta] : prefissi)
        if (campo.startsWith(QLatin1String(prefisso)))
            return QString::fromUtf8(etichetta) + campo.mid(qsizetype(strlen(prefisso)));
    // Any other name is its own label.
    return campo;
}
