#include "app/WMain.h"

#include "app/ControlloPagine.h"
#include "app/DialogOpenSave.h"
#include "app/Recupero.h"
#include "form/PageArt.h"
#include "form/ProgramFont.h"
#include "pages/WCnf.h"
#include "pages/WPagina1.h"
#include "pages/WPagina2.h"
#include "pages/WPagina3.h"
#include "pages/ZoomPagina.h"
#include "print/StampaScheda.h"
#include "record/Dataset.h"
#include "record/FieldDef.h"
#include "record/FormRecord.h"
#include "record/FormStore.h"
#include "record/IniDati.h"
#include "record/IniFile.h"
#include "record/NativePath.h"
#include "record/SafeFile.h"
#include "record/VarnoError.h"
#include "transmission/DlgInvia.h"
#include "ui/ExeDir.h"
#include "ui/Prompter.h"
#include "ui/Servizi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {
constexpr int kClientWidth = 992;
constexpr int kClientHeight = 646;
constexpr int kHeaderHeight = 80;
constexpr int kStatusHeight = 19;
constexpr int kPgLeft = 22;
constexpr int kPgTop = 89;
constexpr int kPgWidth = 950;
constexpr int kPgBottomGap = 9;

// The page control's width at a zoom: 950 times the zoom, as far as the window allows (with the
// margins it has at 100 %); never narrower than at 100 % because of the window.
int LarghezzaPgCtrl(double zoom, int clientWidth) {
    const int wanted = qRound(kPgWidth * zoom);
    if (wanted <= kPgWidth)
        return wanted;
    return std::max(kPgWidth, std::min(wanted, clientWidth - (kClientWidth - kPgWidth)));
}
} // namespace

// The client area: header panel, the grey background with its caption, and the page control,
// which keeps its width and its relative horizontal position and follows the height.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(181, 181, 181));
        setPalette(pal);

        header = new QWidget(this);
        header->setObjectName(QStringLiteral("Header"));
        header->setAutoFillBackground(true);
        QPalette hp = header->palette();
        hp.setColor(QPalette::Window, QColor(255, 251, 240));
        header->setPalette(hp);
        strip = new QLabel(header);
        strip->setObjectName(QStringLiteral("HeaderStrip"));
        strip->setPixmap(QPixmap(QStringLiteral(":/header/strip.gif")));
        strip->setScaledContents(true);
        logo = new QLabel(header);
        logo->setObjectName(QStringLiteral("HeaderLogo"));
        // On a screen of twice the pixels the logo drawn at twice the pixels, at the same size.
        QPixmap logoPicture;
        if (devicePixelRatioF() > 1 && logoPicture.load(QStringLiteral(":/header/logo@2x.gif")))
            logoPicture.setDevicePixelRatio(2);
        else
            logoPicture.load(QStringLiteral(":/header/logo.gif"));
        logo->setPixmap(logoPicture);
        logo->setFixedSize(174, kHeaderHeight);
    }

    QWidget* header;
    QLabel* strip;
    QLabel* logo;
    QTabWidget* pages = nullptr;
    double zoom = 1.0;

    void placePages() {
        if (!pages)
            return;
        const int w = LarghezzaPgCtrl(zoom, width());
        // Anchored neither left nor right: the centre keeps its share of the width. A page control
        // wider than at 100 % is centred in the window.
        const double centre = (kPgLeft + kPgWidth / 2.0) / kClientWidth;
        const int left = w <= kPgWidth ? qRound(centre * width() - w / 2.0) : (width() - w) / 2;
        const int clientBottom = height(); // the status bar lies below this widget
        pages->setMinimumWidth(w);
        pages->setMaximumWidth(w);
        pages->setGeometry(left, kPgTop, w, qMax(0, clientBottom - kPgBottomGap - kPgTop));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        header->setGeometry(0, 0, width(), kHeaderHeight);
        logo->move(width() - logo->width(), 0);
        strip->setGeometry(0, 0, qMax(0, width() - logo->width()), kHeaderHeight);
        placePages();
    }

    void paintEvent(QPaintEvent*) override {
        paintCaption();
        // The window is on screen: the pages can now be built while the program waits.
        if (auto* main = qobject_cast<TWinMain*>(window()))
            main->CostruisciPagineInAttesa();
    }

private:
    void paintCaption() {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = ProgramFont(80, true);
        const QString caption = QStringLiteral("VARNO");
        const QRect area(0, kHeaderHeight, width(), height() - kHeaderHeight);
        const QFontMetrics fm(font);
        const QPoint origin(area.center().x() - fm.horizontalAdvance(caption) / 2,
                            area.center().y() + (fm.ascent() - fm.descent()) / 2);
        QPainterPath path;
        path.addText(origin, font, caption);
        // The installed bold Tahoma is hardly heavier than the regular one: a stroke
        // around the outline gives the caption its weight.
        const QColor grey(223, 223, 223);
        p.setPen(QPen(grey, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(grey);
        p.drawPath(path);
    }
};

TWinMain::TWinMain(QWidget* parent)
    : QMainWindow(parent), m_tblScheda(new Dataset(QStringLiteral("TblScheda"), this)) {
    setObjectName(QStringLiteral("WinMain"));
    setWindowTitle(QStringLiteral("Schede VARNO 06/2008 - SCHEDE DI 1° LIVELLO DI RILEVAMENTO DANNO ..."));
    setFont(ProgramFont());
    m_tblScheda->createFields(SchemaScheda());
    connect(m_tblScheda, &Dataset::newRecord, this, [](Dataset* ds) { TblSchedaNewRecord(ds); });

    m_client = new ClientArea(this);
    setCentralWidget(m_client);
    m_pgCtrl = new ControlloPagine(m_client);
    m_pgCtrl->setObjectName(QStringLiteral("PgCtrl"));
    m_pgCtrl->setTabPosition(QTabWidget::South);
    m_pgCtrl->setMinimumWidth(kPgWidth);
    m_pgCtrl->setMaximumWidth(kPgWidth);
    m_pgCtrl->setAutoFillBackground(true);
    QPalette pp = m_pgCtrl->palette();
    pp.setColor(QPalette::Window, Qt::white);
    m_pgCtrl->setPalette(pp);
    m_client->pages = m_pgCtrl;
    auto makeSheet = [this](const char* name, const QString& caption) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        m_pgCtrl->addTab(sheet, caption);
        return sheet;
    };
    m_tsConfigurazione = makeSheet("TsConfigurazione", QStringLiteral("Configurazione"));
    m_tsPagina1 = makeSheet("TsPagina1", QStringLiteral("Pagina 1"));
    m_tsPagina2 = makeSheet("TsPagina2", QStringLiteral("Pagina 2"));
    m_tsPagina3 = makeSheet("TsPagina3", QStringLiteral("Pagina 3"));
    // The configuration page is never shown nor reached.
    m_pgCtrl->setTabVisible(0, false);
    m_pgCtrl->setTabEnabled(0, false);
    // Leaving a page first writes the value typed on it; a refused one keeps the page.
    m_pgCtrl->setLasciaPagina([this] {
        for (TWinSuperPagina* p : pagine())
            if (p && p->isVisible() && !p->UpdateRecord())
                return false;
        return true;
    });

    statusBar()->setFixedHeight(kStatusHeight);
    m_statoScheda = new QLabel(statusBar());
    m_statoScheda->setObjectName(QStringLiteral("StatoScheda"));
    statusBar()->addPermanentWidget(m_statoScheda);
    // The state shown follows every change of the record, typing included (it enters editing).
    connect(m_tblScheda, &Dataset::stateChanged, this, &TWinMain::AggiornaStato);
    connect(m_tblScheda, &Dataset::fieldChanged, this, &TWinMain::AggiornaStato);
    connect(m_tblScheda, &Dataset::recordChanged, this, &TWinMain::AggiornaStato);
    m_lblZoom = new QLabel(statusBar());
    m_lblZoom->setObjectName(QStringLiteral("LblZoom"));
    statusBar()->addPermanentWidget(m_lblZoom);
    buildMenu();
    buildMenuVista();
    ImpostaZoom(1.0);

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    FormCreate();
}

TWinMain::~TWinMain() {
    FormDestroy();
}

void TWinMain::buildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnFile"));
    auto add = [this, file](const char* name, const QString& caption, const char* keys,
                            void (TWinMain::*slot)()) {
        QAction* a = file->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (keys)
            a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_mnNuovo = add("mnNuovo", QStringLiteral("&Nuovo"), "Ctrl+N", &TWinMain::mnNuovoClick);
    m_mnApri = add("mnApri", QStringLiteral("&Apri ..."), "Ctrl+O", &TWinMain::mnApriClick);
    m_mnSalva = add("mnSalva", QStringLiteral("&Salva"), "Ctrl+S", &TWinMain::mnSalvaClick);
    m_mnChiudi = add("mnChiudi", QStringLiteral("&Chiudi"), "Ctrl+W", &TWinMain::mnChiudiClick);
    m_mnStampa = add("mnStampa", QStringLiteral("S&tampa ..."), "Ctrl+P", &TWinMain::mnStampaClick);
    m_mnEsportaPdf =
        add("mnEsportaPdf", QStringLiteral("Es&porta PDF ..."), nullptr, &TWinMain::mnEsportaPdfClick);
    file->addSeparator();
    m_mnInvia = add("mnInvia", QStringLiteral("&Invia ..."), "Ctrl+I", &TWinMain::mnInviaClick);
    file->addSeparator();
    m_mnEsci = add("mnEsci", QStringLiteral("&Esci"), nullptr, &TWinMain::mnEsciClick);
    // F10 opens the menu, as Alt+F does.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this,
            [this, file] { menuBar()->setActiveAction(file->menuAction()); });
}

void TWinMain::buildMenuVista() {
    QMenu* vista = menuBar()->addMenu(QStringLiteral("Vista"));
    vista->setObjectName(QStringLiteral("mnVista"));
    auto add = [this, vista](const char* name, const QString& caption, QList<QKeySequence> keys,
                             std::function<double()> zoom) {
        QAction* a = vista->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        // The keys work wherever the focus is in the window, a control of a page included.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, zoom] { ImpostaZoom(zoom()); });
        return a;
    };
    // Ctrl++ as typed on keyboards with "+" on its own key, with Shift, and on the keypad.
    m_mnIngrandisci =
        add("mnIngrandisci", QStringLiteral("Ingrandisci"),
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
             QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
            [this] { return ZoomPagina::Successivo(m_zoom); });
    m_mnRiduci = add("mnRiduci", QStringLiteral("Riduci"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Minus),
                      QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
                     [this] { return ZoomPagina::Precedente(m_zoom); });
    m_mnZoom100 = add("mnZoom100", QStringLiteral("Dimensioni reali (100%)"),
                      {QKeySequence(Qt::CTRL | Qt::Key_0),
                       QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0))},
                      [] { return 1.0; });
    vista->addSeparator();
    m_mnAdattaLarghezza = add("mnAdattaLarghezza", QStringLiteral("Adatta alla larghezza"), {},
                              [this] { return ZoomAdattato(); });
}

void TWinMain::ImpostaZoom(double zoom) {
    m_zoom = ZoomPagina::Limitato(zoom);
    m_lblZoom->setText(QStringLiteral("Zoom %1%").arg(ZoomPagina::Percento(m_zoom)));
    m_client->zoom = m_zoom;
    m_client->placePages();
    for (TWinSuperPagina* p : pagine())
        if (p)
            p->setZoom(m_zoom);
    // Written only when it changes: a write costs a synced file at the next turn of the event
    // loop, and at start-up the zoom read back is the one already stored.
    if (m_vista && m_vista->value(QStringLiteral("Vista/Zoom")).toDouble() != m_zoom)
        m_vista->setValue(QStringLiteral("Vista/Zoom"), m_zoom);
}

double TWinMain::ZoomAdattato() const {
    // What the page control takes beside the page: its frame and the page's vertical scroll bar.
    int chrome = 0;
    const TWinSuperPagina* shown = nullptr;
    for (TWinSuperPagina* p : pagine())
        if (p && p->isVisible())
            shown = p;
    if (shown)
        chrome = m_pgCtrl->width() - shown->SbPg()->viewport()->width() +
                 (shown->SbPg()->verticalScrollBar()->isVisible()
                      ? 0
                      : shown->SbPg()->verticalScrollBar()->sizeHint().width());
    else
        chrome = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                 style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int room = std::max(kPgWidth, m_client->width() - (kClientWidth - kPgWidth)) - chrome;
    // The widest page, with any control reaching beyond its printed edge, shows whole.
    int content = kPaginaWidth;
    for (TWinSuperPagina* p : pagine())
        if (p)
            content = std::max(content, p->contentWidth());
    return ZoomPagina::Limitato(std::floor(double(room) / content * 1000) / 1000);
}

void TWinMain::ApplicaZoom(TWinSuperPagina* page) {
    page->setZoom(m_zoom);
    connect(page, &TWinSuperPagina::zoomRichiesto, this, &TWinMain::ImpostaZoom);
}

void TWinMain::RicordaVista(std::unique_ptr<QSettings> settings) {
    m_vista = std::move(settings);
    bool ok = false;
    const double zoom = m_vista->value(QStringLiteral("Vista/Zoom"), 1.0).toDouble(&ok);
    ImpostaZoom(ok ? zoom : 1.0);
}

bool TWinMain::VistaMassimizzata() const {
    return m_vista && m_vista->value(QStringLiteral("Vista/Massimizzata"), false).toBool();
}

void TWinMain::FormCreate() {
    // ExeDir is fixed once, from the executable's folder unless already set.
    m_iniFile = new IniFile(ExeDir() + QStringLiteral("Varno.Ini"));
    // Temporary files a killed writer left behind go at start; every later write clears its own
    // folder too.
    for (const QString& cartella : {ExeDir(), CartellaDaInviare(ExeDir()), CartellaInviati(ExeDir()),
                                    ExeDir() + QStringLiteral("Recupero/")})
        SafeFile::removeLeftovers(cartella);
    m_nuovaScheda = false;
    m_winCnf = new TWinCnf(m_tblScheda, this);
    InserisciPagina(m_winCnf, m_tsConfigurazione);
    // The three pages (their controls and the decoding of their pictures) are most of the
    // start-up's work and nothing shows them before a form is open: they are built once the window
    // is on screen, or earlier by whatever needs them (CostruisciPagine).
    AggiornaComandi();
    m_recupero = new Recupero(this, m_tblScheda, ExeDir(), [this] {
        QList<DataSource::PendingEdit> edits;
        for (TWinSuperPagina* p : pagine())
            if (p) // a page not built yet holds nothing typed
                edits += p->pendingEdits();
        return edits;
    });
}

void TWinMain::RecuperaScheda() {
    runCommand([this] {
        bool nuova = false;
        QString percorso;
        if (m_recupero->offri(&nuova, &percorso)) {
            m_nuovaScheda = nuova;
            m_percorsoScheda = percorso;
            ResetPagine();
        }
        AggiornaComandi();
    });
}

bool TWinMain::CostruisciPaginaSuccessiva() {
    // Always in the order page 1, 2, 3, as the tab order of the form runs.
    if (!m_pagina1) {
        m_pagina1 = new TWinPagina1(m_tblScheda, this);
        ApplicaZoom(m_pagina1);
        InserisciPagina(m_pagina1, m_tsPagina1);
    } else if (!m_pagina2) {
        m_pagina2 = new TWinPagina2(m_tblScheda, this);
        ApplicaZoom(m_pagina2);
        InserisciPagina(m_pagina2, m_tsPagina2);
    } else if (!m_pagina3) {
        m_pagina3 = new TWinPagina3(m_tblScheda, this);
        ApplicaZoom(m_pagina3);
        InserisciPagina(m_pagina3, m_tsPagina3);
    } else {
        return false;
    }
    return true;
}

void TWinMain::CostruisciPagine() {
    while (CostruisciPaginaSuccessiva()) {
    }
}

void TWinMain::CostruisciPagineInAttesa() {
    if (!std::exchange(m_costruzioneAvviata, true))
        QTimer::singleShot(0, this, &TWinMain::CostruisciPaginaInAttesa);
}

void TWinMain::CostruisciPaginaInAttesa() {
    // One page per turn of the event loop: a command chosen meanwhile runs between two pages
    // (and builds the rest itself).
    if (CostruisciPaginaSuccessiva())
        QTimer::singleShot(0, this, &TWinMain::CostruisciPaginaInAttesa);
    else if (m_pagina1)
        m_pagina1->PageBackground()->pixmap(); // page 1 shows first: painted now, not at New
}

TWinPagina1* TWinMain::Pagina1() {
    CostruisciPagine();
    return m_pagina1;
}

TWinPagina2* TWinMain::Pagina2() {
    CostruisciPagine();
    return m_pagina2;
}

TWinPagina3* TWinMain::Pagina3() {
    CostruisciPagine();
    return m_pagina3;
}

void TWinMain::FormDestroy() {
    delete m_iniFile;
    m_iniFile = nullptr;
    delete m_winCnf;
    m_winCnf = nullptr;
    delete m_pagina1;
    m_pagina1 = nullptr;
    delete m_pagina2;
    m_pagina2 = nullptr;
    delete m_pagina3;
    m_pagina3 = nullptr;
}

void TWinMain::InserisciPagina(TWinSuperPagina* page, QWidget* tabSheet) {
    page->setWindowFlags(Qt::Widget);
    page->setParent(tabSheet);
    auto* layout = new QVBoxLayout(tabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    page->show();
}

void TWinMain::AggiornaComandi() {
    const bool open = m_tblScheda->active();
    if (open)
        CostruisciPagine(); // a page shown is always complete
    m_pgCtrl->setVisible(open);
    m_mnChiudi->setEnabled(open);
    m_mnSalva->setEnabled(open);
    m_mnStampa->setEnabled(open);
    m_mnEsportaPdf->setEnabled(open);
    if (open && std::exchange(m_focusAlPrimo, false) && m_pagina1) {
        // The pages have just been reset: the typing starts at the first stop of page 1, which
        // lies at the top of the page as shown.
        if (QWidget* primo = m_pagina1->primoControllo())
            primo->setFocus(Qt::OtherFocusReason);
        m_pagina1->scrollToOrigin();
    }
    AggiornaStato();
}

void TWinMain::AggiornaStato() {
    QString testo;
    if (m_tblScheda->active()) {
        testo = m_percorsoScheda.isEmpty() ? QStringLiteral("Scheda nuova")
                                           : NativePath::display(QFileInfo(m_percorsoScheda).fileName());
        if (m_tblScheda->editing() || m_tblScheda->changeCount() > 0) {
            m_salvataAlle = QTime();
            testo += QStringLiteral("  -  Modifiche non salvate");
        } else if (m_salvataAlle.isValid()) {
            testo += QStringLiteral("  -  Salvata alle ") + m_salvataAlle.toString(QStringLiteral("HH:mm"));
        }
    }
    m_statoScheda->setText(testo);
}

std::array<TWinSuperPagina*, 3> TWinMain::pagine() const {
    return {m_pagina1, m_pagina2, m_pagina3};
}

void TWinMain::ResetPagine() {
    m_focusAlPrimo = true;
    m_pgCtrl->setCurrentWidget(m_tsPagina1);
    for (TWinSuperPagina* p : pagine())
        if (p)
            p->scrollToOrigin();
}

void TWinMain::runCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const VarnoError& e) {
        RipristinaCursore();
        CurrentPrompter()->message(this, e.message(), QStringLiteral("Varno"), MB::IconStop);
    } catch (const std::exception& e) {
        RipristinaCursore();
        CurrentPrompter()->message(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Varno"),
                                   MB::IconStop);
    }
}

void TWinMain::mnNuovoClick() {
    runCommand([this] { NuovaScheda(); });
}

void TWinMain::mnApriClick() {
    runCommand([this] { ApriScheda(); });
}

void TWinMain::mnSalvaClick() {
    runCommand([this] { SalvaScheda(); });
}

void TWinMain::mnChiudiClick() {
    runCommand([this] { ChiudiScheda(); });
}

void TWinMain::mnInviaClick() {
    runCommand([this] { InviaSchede(); });
}

void TWinMain::mnStampaClick() {
    runCommand([this] { StampaSchedaAperta(); });
}

void TWinMain::mnEsportaPdfClick() {
    runCommand([this] { EsportaPdf(); });
}

void TWinMain::mnEsciClick() {
    // The close runs after the menu command has returned, through the normal close path.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TWinMain::closeEvent(QCloseEvent* event) {
    m_recupero->scriviSubito();
    bool mayClose = false;
    runCommand([&] { mayClose = ChiudiScheda(); });
    if (mayClose) {
        if (m_vista)
            m_vista->setValue(QStringLiteral("Vista/Massimizzata"), isMaximized());
        event->accept();
    } else
        event->ignore();
}

bool TWinMain::ScriviValorePendente() {
    // The control changed last writes its value first; a refused text keeps its control focused
    // and stops the operation that needed the record.
    for (TWinSuperPagina* p : pagine())
        if (p && !p->UpdateRecord()) // a page not built yet holds nothing typed
            return false;
    m_tblScheda->checkBrowseMode();
    return true;
}

bool TWinMain::ChiudiScheda() {
    if (!ScriviValorePendente())
        return false;
    if (m_tblScheda->active() && m_tblScheda->changeCount() > 0) {
        switch (Messaggio(QStringLiteral("Vuoi salvare la scheda prima di chiuderla?"),
                          QStringLiteral("ATTENZIONE!!!"), MB::YesNoCancel | MB::IconQuestion)) {
        case MB::IdYes:
            if (!SalvaScheda())
                return false;
            break;
        case MB::IdNo:
            break;
        default:
            return false;
        }
    }
    if (m_tblScheda->active())
        m_tblScheda->close();
    m_percorsoScheda.clear();
    m_recupero->schedaChiusa();
    AggiornaComandi();
    return true;
}

void TWinMain::NuovaScheda() {
    if (!ChiudiScheda())
        return;
    CursoreAttesa();
    CostruisciPagine();
    m_tblScheda->close();
    m_tblScheda->createDataSet();
    TIniDati dati;
    LeggiIni(*m_iniFile, dati);
    m_tblScheda->append();
    AssegnaDatiIni(*m_tblScheda, dati);
    m_tblScheda->post();
    ResetPagine();
    AggiornaComandi();
    m_nuovaScheda = true;
    m_recupero->schedaAperta(true, QString());
    RipristinaCursore();
}

void TWinMain::ApriScheda() {
    if (!ChiudiScheda())
        return;
    TDlgOpenSave dlg(this, true);
    // Whatever happens to the chosen file, the pages end at their origin and the commands follow
    // the dataset's state.
    struct Finally {
        TWinMain* w;
        ~Finally() {
            w->ResetPagine();
            w->AggiornaComandi();
        }
    } finally{this};
    if (dlg.exec() == QDialog::Accepted) {
        CursoreAttesa();
        CostruisciPagine();
        m_tblScheda->loadFromFile(dlg.PercorsoScelto());
        m_tblScheda->mergeChangeLog();
        m_percorsoScheda = dlg.PercorsoScelto();
        m_nuovaScheda = false;
        m_recupero->schedaAperta(false, dlg.PercorsoScelto());
        RipristinaCursore();
    }
}

void TWinMain::InviaSchede() {
    if (!ChiudiScheda())
        return;
    // The dialog reads the server address through the main window's INI file.
    TDialogInvia dlg(this, m_iniFile);
    dlg.exec();
}

bool TWinMain::SalvaScheda() {
    if (!ScriviValorePendente())
        return false;
    const Field* squadra = m_tblScheda->fieldByName(QStringLiteral("S1_Squadra"));
    const Field* schedaN = m_tblScheda->fieldByName(QStringLiteral("S1_SchedaN"));
    if (!CampoDefinito(squadra, QStringLiteral("Squadra")) ||
        !CampoDefinito(schedaN, QStringLiteral("Scheda N.")) ||
        !CampoDefinito(m_tblScheda->fieldByName(QStringLiteral("S1_Data")), QStringLiteral("Data")))
        return false;
    // The squad and the number become part of the file name: a separator or a character that
    // file names refuse would send the file elsewhere or make the write fail.
    for (const auto& [field, caption] : {std::pair{squadra, "Squadra"}, std::pair{schedaN, "Scheda N."}}) {
        if (!TestoAmmessoNelNome(ValoreCampo(field))) {
            Messaggio(
                QStringLiteral("Impossibile salvare il documento!\r\rIl campo \"%1\" contiene caratteri non "
                               "ammessi in un nome di file")
                    .arg(QString::fromLatin1(caption)),
                QStringLiteral("ATTENZIONE!!!"), MB::Ok | MB::IconStop);
            return false;
        }
    }
    const QString cartella = CartellaDaInviare(ExeDir());
    const QString percorso = cartella + NomeFileScheda(*m_tblScheda);
    // A folder that cannot be looked into cannot say whether the form would replace another.
    bool leggibile = true;
    const bool esiste = EsisteFile(percorso, &leggibile);
    if (!leggibile) {
        Messaggio(CartellaIllegibile(cartella), QStringLiteral("ATTENZIONE!!!"), MB::Ok | MB::IconStop);
        return false;
    }
    if (esiste && Messaggio(QStringLiteral("Il Documento esiste già!\rVuoi sovrascriverlo?"),
                            QStringLiteral("ATTENZIONE!!!"), MB::YesNo | MB::IconQuestion) != MB::IdYes)
        return false;
    CursoreAttesa();
    SafeFile::makeFolder(cartella);
    // The change log is merged only once the file is written: a failed write leaves the form
    // counted as changed, so closing it still asks.
    m_tblScheda->saveToFile(percorso);
    m_tblScheda->mergeChangeLog();
    m_percorsoScheda = percorso;
    m_recupero->schedaSalvata(percorso);
    if (m_nuovaScheda)
        AvanzaNumeroScheda(*m_iniFile, ValoreCampo(schedaN));
    TIniDati dati;
    LeggiIni(*m_iniFile, dati);
    RicordaDatiScheda(*m_tblScheda, dati);
    ScriviIni(*m_iniFile, dati);
    m_nuovaScheda = false;
    m_salvataAlle = QTime::currentTime();
    AggiornaStato();
    RipristinaCursore();
    return true;
}

namespace {
TWinMain::DialogoStampa& dialogoStampa() {
    static TWinMain::DialogoStampa dialog = [](QWidget* owner, QPrinter& printer) {
        QPrintDialog dlg(&printer, owner);
        return dlg.exec() == QDialog::Accepted;
    };
    return dialog;
}
} // namespace

void TWinMain::setDialogoStampa(DialogoStampa dialog) {
    dialogoStampa() = std::move(dialog);
}

bool TWinMain::CopiaSchedaAperta(Dataset& copia) {
    QList<QVariant> record;
    for (int i = 0; i < m_tblScheda->columns().size(); ++i)
        record << m_tblScheda->value(i);
    copia.open(m_tblScheda->columns(), {record}, m_tblScheda->autoIncValue());
    for (TWinSuperPagina* p : pagine())
        if (p && !p->writePendingInto(copia))
            return false;
    copia.checkBrowseMode();
    return true;
}

QString TWinMain::NomeSchedaStampata(const Dataset& copia) const {
    if (!m_percorsoScheda.isEmpty())
        return QFileInfo(m_percorsoScheda).fileName();
    for (const char* f : {"S1_Squadra", "S1_SchedaN", "S1_Data"})
        if (CampoVuoto(copia.field(QLatin1String(f))))
            return QStringLiteral("Nuova scheda");
    return NomeFileScheda(copia);
}

void TWinMain::StampaSchedaAperta() {
    if (!m_tblScheda->active())
        return;
    Dataset copia;
    if (!CopiaSchedaAperta(copia))
        return;
    QPrinter printer(QPrinter::HighResolution);
    StampaScheda::impostaPagina(printer);
    printer.setDocName(NomeSchedaStampata(copia));
    if (!dialogoStampa()(this, printer))
        return;
    CursoreAttesa();
    StampaScheda stampa(&printer);
    stampa.aggiungi(copia, NomeSchedaStampata(copia));
    const bool ok = stampa.fine();
    RipristinaCursore();
    if (!ok)
        throw VarnoError(QStringLiteral("Impossibile completare la stampa"));
}

void TWinMain::EsportaPdf() {
    if (!m_tblScheda->active())
        return;
    Dataset copia;
    if (!CopiaSchedaAperta(copia))
        return;
    const QString nome = NomeSchedaStampata(copia);
    // Beside the form file, or among the user's documents for a form not saved yet.
    QString proposto;
    if (!m_percorsoScheda.isEmpty()) {
        const QFileInfo info(m_percorsoScheda);
        proposto = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".pdf");
    } else {
        const QString base = nome.endsWith(QLatin1String(".VARNO"), Qt::CaseInsensitive)
                                 ? QFileInfo(nome).completeBaseName()
                                 : QStringLiteral("Scheda");
        proposto = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + base +
                   QStringLiteral(".pdf");
    }
    proposto = QDir::toNativeSeparators(proposto); // as the system's dialogs show paths
    const QString percorso = CurrentPrompter()->saveFileNameAt(this, QStringLiteral("Esporta PDF"),
                                                               QStringLiteral("Documenti PDF (*.pdf)"),
                                                               QStringLiteral("pdf"), proposto);
    if (percorso.isEmpty())
        return;
    CursoreAttesa();
    DocumentoPdf pdf(percorso);
    pdf.aggiungi(copia, nome);
    pdf.chiudi();
    RipristinaCursore();
}

bool CampoVuoto(const Field* field) {
    if (!field || field->isNull())
        return true;
    for (QChar c : field->asString())
        if (c.unicode() > u' ')
            return false;
    return true;
}

bool CampoDefinito(const Field* field, const QString& caption) {
    if (!CampoVuoto(field))
        return true;
    Messaggio(QStringLiteral("Impossibile salvare il documento!\r\rIl campo \"%1\" non è stato definito")
                  .arg(caption),
              QStringLiteral("ATTENZIONE!!!"), MB::Ok | MB::IconStop);
    return false;
}

QString ValoreCampo(const Field* field) {
    return field && !field->isNull() ? field->asString() : QString();
}
