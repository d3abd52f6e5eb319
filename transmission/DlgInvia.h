#pragma once

#include "ui/DialogoVarno.h"

class IniFile;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The send dialog: the forms of the to-send folder, a user name and a password, and the send of
// the selected forms one after another to the survey server. Each accepted form moves to the sent
// folder; a summary lists the outcome of every form. The server address is read at each send from
// the main window's INI file, which the owner passes in.
class TDialogInvia : public TDialogoVarno {
    Q_OBJECT

public:
    TDialogInvia(QWidget* owner, const IniFile* iniFile);
    ~TDialogInvia() override;

    QLabel* LblSchede() const { return m_lblSchede; }
    QListWidget* LboxSchede() const { return m_lboxSchede; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QPushButton* BtnSelectAll() const { return m_btnSelectAll; }
    QLabel* LblNomeUtente() const { return m_lblNomeUtente; }
    QLineEdit* EdNomeUtente() const { return m_edNomeUtente; }
    QLabel* LblPassword() const { return m_lblPassword; }
    QLineEdit* EdPassword() const { return m_edPassword; }
    QPushButton* BtnInvia() const { return m_btnInvia; }
    // Shown in place of BtnInvia while a send runs: ends the call in progress and skips the rest.
    QPushButton* BtnInterrompi() const { return m_btnInterrompi; }
    QAction* actInvia() const { return m_actInvia; }

    // True from the start to the end of a send.
    bool InvioInCorso() const { return m_invioInCorso; }

    // The error of a send as the user reads it: for a failure of the network or of the server,
    // one Italian line saying what happened, then the error's own text.
    static QString TestoErrore(const class VarnoError& e, const QString& indirizzo, int attesaMs);

    // Fills the list with the forms of the to-send folder.
    void ElencaSchede();

public slots:
    void BtnSelectAllClick();
    void LboxSchedeDblClick();
    void actInviaUpdate();
    void actInviaExecute();
    void BtnInterrompiClick();
    // Closing waits for the end of a running send.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the dialog when no send runs.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AbilitaComandi(bool abilita);
    void FineInvio();

    const IniFile* m_iniFile;
    bool m_invioInCorso = false;
    bool m_interrotto = false;
    class InvioSchede* m_invio = nullptr; // the send running

    QLabel* m_lblSchede;
    QListWidget* m_lboxSchede;
    QProgressBar* m_progressBar;
    QPushButton* m_btnSelectAll;
    QLabel* m_lblNomeUtente;
    QLineEdit* m_edNomeUtente;
    QLabel* m_lblPassword;
    QLineEdit* m_edPassword;
    QPushButton* m_btnInvia;
    QPushButton* m_btnInterrompi;
    QAction* m_actInvia;
};
