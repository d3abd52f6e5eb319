/*
 * A dialog that lists the .VARNO files of the folder to send, lets the user select some and sends
 * them one by one with a user name and password through InvioSchede, then shows a summary of the
 * results. actInviaExecute runs the whole send in one call and processes events between files, so
 * m_invioInCorso blocks closing, Escape and a second send until it ends. On every way out, a guard
 * object calls FineInvio, which brings back the controls and refills the list. Interrompi sets
 * m_interrotto and aborts the call in progress through m_invio. resizeEvent places the controls
 * from their positions in the 554 × 427 design, keeping the bottom ones anchored to the bottom
 * edge.
 */
#include "transmission/DlgInvia.h"

#include "form/ProgramFont.h"
#include "record/FormStore.h"
#include "record/IniDati.h"
#include "record/NativePath.h"
#include "record/VarnoError.h"
#include "transmission/HttpTransport.h"
#include "transmission/InvioSchede.h"
#include "ui/ElencoSchede.h"
#include "ui/ExeDir.h"
#include "ui/Prompter.h"
#include "ui/Servizi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace {
// The design's client area; the other constants are positions and sizes in it.
constexpr int kClientWidth = 554;
constexpr int kClientHeight = 427;
constexpr int kMargin = 10;
constexpr int kLabelHeight = 14;
constexpr int kListTop = 28;
constexpr int kListHeight = 297;
// 427 - 28 - 297 = 102: the list keeps this distance from the bottom edge as the dialog grows.
constexpr int kListBottomGap = kClientHeight - kListTop - kListHeight;
constexpr int kSelectAllX = 240, kSelectAllY = 331, kSelectAllW = 90, kSelectAllH = 24;
constexpr int kProgressY = 334, kProgressH = 17;
constexpr int kEditX = 100, kEditW = 121, kEditH = 21;
constexpr int kNomeUtenteLabelX = 27, kNomeUtenteLabelY = 363, kNomeUtenteY = 362;
constexpr int kPasswordLabelX = 44, kPasswordLabelY = 390, kPasswordY = 389;
constexpr int kInviaX = 240, kInviaY = 361, kInviaW = 306, kInviaH = 48;

// Moves a bottom-anchored control so its distance from the bottom edge stays as designed.
int dalBasso(int h, int designY) {
    // For example, with h = 527 and designY = 334 the result is 527 - 93 = 434, still 93 pixels
    // from the bottom.
    return h - (kClientHeight - designY);
}

// A range of 0 to 0 (one file to send) is the toolkit's moving busy indicator while the call
// waits, and an empty bar otherwise.
class BarraAvanzamento : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    // True only while a send runs, so a 0 to 0 range shows the busy indicator then; false draws an
    // empty bar.
    bool attesa = false;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (minimum() != maximum() || attesa) {
            QProgressBar::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        // The range 0 to 1 with progress 0 makes the style draw an empty bar instead of the busy
        // animation.
        option.minimum = 0;
        option.maximum = 1;
        option.progress = 0;
        painter.drawControl(QStyle::CE_ProgressBar, option);
    }
};
} // namespace

TDialogInvia::TDialogInvia(QWidget* owner, const IniFile* iniFile)
    : TDialogoVarno(owner), m_iniFile(iniFile) {
    setObjectName(QStringLiteral("DialogInvia"));
    setWindowTitle(QStringLiteral("Invia Schede ..."));

    m_lblSchede = new QLabel(QStringLiteral("Schede Da Inviare"), this);
    m_lblSchede->setObjectName(QStringLiteral("LblSchede"));
    m_lblSchede->setAlignment(Qt::AlignCenter);
    m_lblSchede->setFont(ProgramFont(11, true));

    m_lboxSchede = new QListWidget(this);
    m_lboxSchede->setObjectName(QStringLiteral("LboxSchede"));
    m_lboxSchede->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lboxSchede->setFrameShape(QFrame::Box);
    m_lboxSchede->setUniformItemSizes(true);
    m_lboxSchede->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; padding: 0px; }"));
    // A double-click anywhere on the list runs the action, as on an item.
    m_lboxSchede->viewport()->installEventFilter(this);

    m_progressBar = new BarraAvanzamento(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();

    m_btnSelectAll = new QPushButton(QStringLiteral("Seleziona Tutto"), this);
    m_btnSelectAll->setObjectName(QStringLiteral("BtnSelectAll"));
    connect(m_btnSelectAll, &QPushButton::clicked, this, &TDialogInvia::BtnSelectAllClick);

    m_lblNomeUtente = new QLabel(QStringLiteral("Nome Utente"), this);
    m_lblNomeUtente->setObjectName(QStringLiteral("LblNomeUtente"));
    m_edNomeUtente = new QLineEdit(this);
    m_edNomeUtente->setObjectName(QStringLiteral("EdNomeUtente"));
    m_lblPassword = new QLabel(QStringLiteral("Password"), this);
    m_lblPassword->setObjectName(QStringLiteral("LblPassword"));
    m_edPassword = new QLineEdit(this);
    m_edPassword->setObjectName(QStringLiteral("EdPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);

    m_actInvia = new QAction(QStringLiteral("INVIA Schede Selezionate"), this);
    m_actInvia->setObjectName(QStringLiteral("actInvia"));
    connect(m_actInvia, &QAction::triggered, this, &TDialogInvia::actInviaExecute);

    m_btnInterrompi = new QPushButton(QStringLiteral("Interrompi"), this);
    m_btnInterrompi->setObjectName(QStringLiteral("BtnInterrompi"));
    m_btnInterrompi->hide();
    connect(m_btnInterrompi, &QPushButton::clicked, this, &TDialogInvia::BtnInterrompiClick);

    // The button mirrors the action, and the connection below keeps its text and enabled state in
    // step with it.
    m_btnInvia = new QPushButton(m_actInvia->text(), this);
    m_btnInvia->setObjectName(QStringLiteral("BtnInvia"));
    connect(m_btnInvia, &QPushButton::clicked, m_actInvia, &QAction::trigger);
    connect(m_actInvia, &QAction::changed, this, [this] {
        m_btnInvia->setText(m_actInvia->text());
        m_btnInvia->setEnabled(m_actInvia->isEnabled());
    });
    // No button is the dialog's default one: Enter in a text box sends nothing by itself.
    for (QPushButton* b : {m_btnSelectAll, m_btnInvia, m_btnInterrompi}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The action follows the two texts at once, where the toolkit would check them when idle.
    connect(m_edNomeUtente, &QLineEdit::textChanged, this, &TDialogInvia::actInviaUpdate);
    connect(m_edPassword, &QLineEdit::textChanged, this, &TDialogInvia::actInviaUpdate);
    // Both texts start empty, so the action starts disabled.
    actInviaUpdate();

    setTabOrder(m_edNomeUtente, m_edPassword);
    setTabOrder(m_edPassword, m_btnInvia);
    setTabOrder(m_btnInvia, m_lboxSchede);
    setTabOrder(m_lboxSchede, m_btnSelectAll);

    resize(kClientWidth, kClientHeight);
}

TDialogInvia::~TDialogInvia() = default;

// An error while reading the folder is passed to RiempiElencoSchede; a successful read passes an
// empty text.
void TDialogInvia::ElencaSchede() {
    CursoreAttesa();
    QStringList nomi;
    QString errore;
    const bool letta =
        ElencaFile(CartellaDaInviare(ExeDir()), nomi, QString(), QStringLiteral(".VARNO"), &errore);
    m_lboxSchede->clear();
    RiempiElencoSchede(m_lboxSchede, nomi, letta ? QString() : errore);
    RipristinaCursore();
}

void TDialogInvia::BtnSelectAllClick() {
    m_lboxSchede->selectAll();
}

// Does nothing while a send runs or while a text is empty, since the action is disabled then.
void TDialogInvia::LboxSchedeDblClick() {
    if (m_actInvia->isEnabled())
        m_actInvia->trigger();
}

void TDialogInvia::actInviaUpdate() {
    // No trimming: a single blank counts as text.
    m_actInvia->setEnabled(!m_invioInCorso && !m_edNomeUtente->text().isEmpty() &&
                           !m_edPassword->text().isEmpty());
}

// The action is recomputed too, so it stays disabled while m_invioInCorso is set, whatever abilita
// is.
void TDialogInvia::AbilitaComandi(bool abilita) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_lboxSchede, m_btnSelectAll, m_edNomeUtente, m_edPassword})
        w->setEnabled(abilita);
    actInviaUpdate();
}

// The send loop checks the flag before each file; aborting the transport ends the call in
// progress, and the loop treats the VarnoError this raises as the interruption.
void TDialogInvia::BtnInterrompiClick() {
    m_interrotto = true;
    if (m_invio)
        m_invio->servizio().transport().interrompi();
}

// The fault category taken from the error code picks the first line. A code of no category, other
// than the server's error, gives no line, and only the detail is shown. Line and detail are joined
// by two "\r".
QString TDialogInvia::TestoErrore(const VarnoError& e, const QString& indirizzo, int attesaMs) {
    QString riga;
    switch (HttpTransport::Guasto(e.code())) {
    case HttpTransport::Guasto::Rifiutata:
        riga = QStringLiteral("Impossibile contattare il server %1: connessione rifiutata.").arg(indirizzo);
        break;
    case HttpTransport::Guasto::NonTrovato:
        riga = QStringLiteral("Impossibile contattare il server %1: indirizzo sconosciuto.").arg(indirizzo);
        break;
    case HttpTransport::Guasto::TempoScaduto:
        // Whole seconds, truncated: 30500 ms shows as 30.
        riga = QStringLiteral("Il server non ha risposto entro %1 secondi.").arg(attesaMs / 1000);
        break;
    case HttpTransport::Guasto::Altro:
        riga = QStringLiteral("Impossibile contattare il server %1.").arg(indirizzo);
        break;
    case HttpTransport::Guasto::IndirizzoNonValido:
        riga = QStringLiteral("L'indirizzo del server \"%1\" (IP_ADDRESS in Varno.Ini) non è valido.")
                   .arg(indirizzo);
        break;
    default:
        if (e.code() == InvioSchede::ErroreDelServer)
            riga = QStringLiteral("Il server %1 ha risposto con un errore.").arg(indirizzo);
        break;
    }
    // The server's own text may be huge: only its start is shown, after the line that says what
    // happened.
    const QString dettaglio = InvioSchede::testoMostrato(e.message());
    return riga.isEmpty() ? dettaglio : riga + QStringLiteral("\r\r") + dettaglio;
}

// m_invio is cleared first, so Interrompi no longer reaches the InvioSchede that lived in
// actInviaExecute.
void TDialogInvia::FineInvio() {
    m_invio = nullptr;
    // The cast holds because m_progressBar was created as a BarraAvanzamento.
    static_cast<BarraAvanzamento*>(m_progressBar)->attesa = false;
    m_btnInterrompi->hide();
    m_btnInvia->show();
    m_progressBar->hide();
    m_btnSelectAll->show();
    // Cleared before AbilitaComandi, so that actInviaUpdate can enable the action again.
    m_invioInCorso = false;
    AbilitaComandi(true);
    ElencaSchede();
    RipristinaCursore();
}

void TDialogInvia::actInviaExecute() {
    // Window messages are processed between files; with the controls disabled none of them can
    // start a second send, and this guard holds should one get through anyway.
    if (m_invioInCorso)
        return;
    m_invioInCorso = true;
    CursoreAttesa();
    // A QPointer, so that a focused widget destroyed while events are processed reads as null
    // here.
    QPointer<QWidget> focused = QApplication::focusWidget();
    AbilitaComandi(false);
    // Whichever way the send ends: the controls come back, the list is refilled, the cursor
    // goes back to the default and the focus to the control that had it.
    struct Fine {
        TDialogInvia* dlg;
        QPointer<QWidget>& focused;
        // Runs on the early returns for an empty selection and for a server text as well as at the
        // normal end, since every exception is caught inside the function.
        ~Fine() {
            dlg->FineInvio();
            if (focused && focused->window() == dlg)
                focused->setFocus(Qt::OtherFocusReason);
        }
    } fine{this, focused};

    const auto mostra = [this](const QString& testo) { CurrentPrompter()->information(this, testo); };
    // Unlike mostra, the text is cut down to the part InvioSchede shows.
    const auto mostraErrore = [&](const QString& testo) { mostra(InvioSchede::testoMostrato(testo)); };
    QString indirizzo;
    // The default timeout, for the message about an error raised before the transport's own value
    // is read.
    int attesaMs = HttpTransport::kTimeoutInattivitaMs;
    m_interrotto = false;
    try {
        QStringList selezione;
        QStringList risultati;
        // The selection is taken in list order, whatever order the items were clicked in.
        for (int i = 0; i < m_lboxSchede->count(); ++i)
            if (m_lboxSchede->item(i)->isSelected())
                selezione.append(NomeSchedaElencata(m_lboxSchede->item(i)));
        if (selezione.isEmpty()) {
            mostra(QStringLiteral("Nessuna scheda selezionata!"));
            return;
        }

        indirizzo = m_iniFile ? LeggiIndirizzoServer(*m_iniFile) : QString();
        InvioSchede invio(indirizzo);
        invio.chiediAggiornamento = [](const QString& nome) {
            return Messaggio(InvioSchede::domandaAggiornamento(nome), QStringLiteral("ATTENZIONE!!!"),
                             MB::YesNo | MB::IconQuestion) == MB::IdYes;
        };
        // The clicks reach the dialog while a call waits: only Interrompi is enabled then.
        invio.servizio().transport().setInputDurante(true);
        attesaMs = invio.servizio().transport().timeoutInattivitaMs();
        // Points to the local InvioSchede, so that BtnInterrompiClick can abort its transport
        // while a call waits.
        m_invio = &invio;

        // With n files the range is 0 to n - 1, and the value is the index of the file just
        // handled: three files give 0 to 2, full after the third. One file gives 0 to 0, the busy
        // indicator.
        m_progressBar->setRange(0, int(selezione.size()) - 1);
        m_progressBar->setValue(0);
        static_cast<BarraAvanzamento*>(m_progressBar)->attesa = true;
        m_progressBar->show();
        m_btnSelectAll->hide();
        m_btnInvia->hide();
        m_btnInterrompi->show();
        m_btnInterrompi->setFocus(Qt::OtherFocusReason);
        // The swapped controls are painted before the first call blocks.
        QCoreApplication::processEvents();

        const QString daInviare = CartellaDaInviare(ExeDir());
        const QString inviati = CartellaInviati(ExeDir());
        int i = 0;
        for (; i < selezione.size() && !m_interrotto; ++i) {
            const QString& nome = selezione.at(i);
            InvioSchede::Risultato r;
            try {
                r = invio.inviaScheda(daInviare + nome, inviati, m_edNomeUtente->text(),
                                      m_edPassword->text());
            } catch (const VarnoError&) {
                // A failure caused by the interruption ends the loop. Any other failure goes to
                // the outer catch, which shows TestoErrore.
                if (m_interrotto)
                    break; // the form stays where it is, listed as not sent
                throw;
            }
            // A skipped form adds no line to the summary and does not move the bar.
            if (r.esito == InvioSchede::Esito::Saltata)
                continue;
            // A text from the server ends the whole send with that message and no summary.
            if (r.esito == InvioSchede::Esito::ErroreServer) {
                Messaggio(InvioSchede::testoMostrato(r.aInfo), QStringLiteral("ERRORE!!!"),
                          MB::Ok | MB::IconStop);
                return;
            }
            risultati.append(r.riga);
            m_progressBar->setValue(i);
            QCoreApplication::processEvents();
        }
        // From i on, every file gets a not-sent line, including the one whose call was aborted,
        // and the title line goes first.
        if (m_interrotto) {
            for (; i < selezione.size(); ++i)
                risultati.append(InvioSchede::rigaNonInviata(NativePath::display(selezione.at(i))));
            risultati.prepend(QStringLiteral("Invio interrotto: le schede non inviate restano da inviare."));
        }
        if (!risultati.isEmpty())
            mostra(InvioSchede::riepilogo(risultati, QStringLiteral("\r\n")));
    } catch (const VarnoError& e) {
        mostra(TestoErrore(e, indirizzo, attesaMs));
    } catch (const std::exception& e) {
        mostraErrore(QString::fromLocal8Bit(e.what()));
    }
}

// A show from the window system, such as a restore, does not refill the list; only the program's
// own show does.
void TDialogInvia::showEvent(QShowEvent* event) {
    TDialogoVarno::showEvent(event);
    if (!event->spontaneous()) {
        ElencaSchede();
        // The focus starts on the first control of the tab order, the user name.
        m_edNomeUtente->setFocus(Qt::OtherFocusReason);
    }
}

void TDialogInvia::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    m_lblSchede->setGeometry(kMargin, kMargin, w - 2 * kMargin, kLabelHeight);
    // The list stays at least 20 pixels tall when the dialog is made smaller than the design.
    m_lboxSchede->setGeometry(kMargin, kListTop, w - 2 * kMargin, qMax(20, h - kListTop - kListBottomGap));
    m_progressBar->setGeometry(kMargin, dalBasso(h, kProgressY), w - 2 * kMargin, kProgressH);
    // Anchored at the bottom only: the button keeps its share of the width.
    const double centro = (kSelectAllX + kSelectAllW / 2.0) / kClientWidth;
    m_btnSelectAll->setGeometry(qRound(centro * w - kSelectAllW / 2.0), dalBasso(h, kSelectAllY), kSelectAllW,
                                kSelectAllH);
    const auto etichetta = [h](QLabel* l, int x, int y) {
        l->setGeometry(x, dalBasso(h, y), l->sizeHint().width(), kLabelHeight);
    };
    etichetta(m_lblNomeUtente, kNomeUtenteLabelX, kNomeUtenteLabelY);
    etichetta(m_lblPassword, kPasswordLabelX, kPasswordLabelY);
    m_edNomeUtente->setGeometry(kEditX, dalBasso(h, kNomeUtenteY), kEditW, kEditH);
    m_edPassword->setGeometry(kEditX, dalBasso(h, kPasswordY), kEditW, kEditH);
    // The right gap stays at 554 - 240 - 306 = 8, so at w = 554 the width is 554 - 8 - 240 = 306.
    m_btnInvia->setGeometry(kInviaX, dalBasso(h, kInviaY),
                            qMax(20, w - (kClientWidth - kInviaX - kInviaW) - kInviaX), kInviaH);
    // Interrompi takes exactly Invia's place; only one of the two is shown at a time.
    m_btnInterrompi->setGeometry(m_btnInvia->geometry());
}

// Because events are processed during a send, a close can arrive in the middle of one; it is
// ignored then.
void TDialogInvia::closeEvent(QCloseEvent* event) {
    if (m_invioInCorso) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDialogInvia::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject(); // does nothing while a send runs
        return;
    }
    TDialogoVarno::keyPressEvent(event);
}

void TDialogInvia::reject() {
    if (!m_invioInCorso)
        QDialog::reject();
}

bool TDialogInvia::eventFilter(QObject* watched, QEvent* event) {
    // The list finishes its own handling of the click before the action runs.
    if (watched == m_lboxSchede->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(this, &TDialogInvia::LboxSchedeDblClick, Qt::QueuedConnection);
    // The double-click is not consumed: the list still receives it.
    return QDialog::eventFilter(watched, event);
}
