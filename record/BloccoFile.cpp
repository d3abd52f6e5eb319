#include "record/BloccoFile.h"

#include "record/Piattaforma.h"

BloccoFile::BloccoFile(QString path) : m_path(std::move(path)) {}

BloccoFile::~BloccoFile() {
    rilascia();
}

BloccoFile::Esito BloccoFile::prendi() {
    rilascia();
    Piattaforma::EsitoBlocco blocco = Piattaforma::PrendiBlocco(m_path);
    m_errore = blocco.motivo;
    m_senzaSpazio = blocco.senzaSpazio;
    switch (blocco.esito) {
    case Piattaforma::Blocco::Preso:
        m_handle = blocco.maniglia;
        return Esito::Preso;
    case Piattaforma::Blocco::InUso:
        return Esito::InUso;
    case Piattaforma::Blocco::Errore:
        break;
    }
    return Esito::Errore;
}

void BloccoFile::rilascia() {
    // The file stays: removing it would let a program waiting on the old one and another making
    // a new one both hold "the" lock.
    if (m_handle != -1) {
        Piattaforma::LasciaBlocco(m_handle);
        m_handle = -1;
    }
}
