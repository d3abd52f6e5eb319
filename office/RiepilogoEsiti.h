#pragma once

#include "record/TabellaSchede.h"

#include <QDate>
#include <QString>
#include <array>
#include <map>

// The usability outcomes of the exported forms counted per municipality, per squad and per
// survey date: A to F, and "non indicato" for a form whose outcome is empty or none of them.
class RiepilogoEsiti {
public:
    static constexpr int kColonne = 7; // A ... F, non indicato
    using Conteggi = std::array<int, kColonne>;

    struct Comune {
        QString istat; // province and municipality codes, "066049"
        QString nome;
        bool operator<(const Comune& o) const { return istat != o.istat ? istat < o.istat : nome < o.nome; }
    };

    RiepilogoEsiti();

    void aggiungi(const TabellaSchede::Riga& valori);

    const std::map<Comune, Conteggi>& perComune() const { return m_comuni; }
    const std::map<QString, Conteggi>& perSquadra() const { return m_squadre; }
    // Forms without a date come first, under an invalid date.
    const std::map<QDate, Conteggi>& perData() const { return m_date; }
    const Conteggi& totale() const { return m_totale; }

    // "A" ... "F", "non indicato".
    static QString intestazione(int colonna);

private:
    int m_esito, m_prov, m_comune, m_nome, m_squadra, m_data;
    std::map<Comune, Conteggi> m_comuni;
    std::map<QString, Conteggi> m_squadre;
    std::map<QDate, Conteggi> m_date;
    Conteggi m_totale{};
};
