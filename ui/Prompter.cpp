/*
 * Routes the program's dialogs through a replaceable prompter: CurrentPrompter returns the one
 * given to SetPrompter, or else a built-in Qt one. The Qt prompter turns Windows-style MB flags
 * into a QMessageBox's icon, buttons and Italian button captions, and returns the matching Id
 * code. Its file dialogs take a filter list separated by ";;" and a 1-based filter index, which
 * they read on entry and update after a choice.
 */
#include "ui/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Set by SetPrompter; while it is null, CurrentPrompter falls back to the built-in Qt prompter.
Prompter* g_prompter = nullptr;

QString displayText(QString text) {
    // The program breaks lines with a lone CR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CR LF pairs are turned into LF first, so that a pair does not become two line breaks when
    // the lone CRs are replaced here.
    text.replace(u'\r', u'\n');
    return text;
}

// A message box sizes itself to its text; a short text under a long caption would have the window
// frame cut the caption ("ATTE... NE!!!"). The box is made at least as wide as the caption needs in
// a bold title font, with room for the frame's icon and buttons.
void LarghezzaPerTitolo(QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    // Example: a caption 200 pixels wide in bold needs 200*5/4+140 = 390 pixels. A spacer of that
    // width, placed in a new row across every column of the grid, sets the minimum width. A layout
    // that is not a grid is left as it is.
    const int serve = QFontMetrics(font).horizontalAdvance(box.windowTitle()) * 5 / 4 + 140;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(serve, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

int filterIndexOf(const QString& filter, const QString& selected) {
    const QStringList parts = filter.split(QLatin1String(";;"));
    const int i = int(parts.indexOf(selected));
    // Turns a chosen filter back into a 1-based index: with "A;;B", choosing "B" gives 2, and a
    // filter not in the list gives 1.
    return i < 0 ? 1 : i + 1;
}
} // namespace

Prompter* CurrentPrompter() {
    // A function-local static, so the Qt prompter is built on first use and is shared by every
    // later call.
    static QtPrompter real;
    return g_prompter ? g_prompter : &real;
}

void SetPrompter(Prompter* prompter) {
    g_prompter = prompter;
}

int QtPrompter::message(QWidget* owner, const QString& text, const QString& caption, int flags) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & MB::TopMost) != 0);
    // The upper four bits of flags pick the icon; any other value leaves the box without one.
    switch (flags & 0xF0) {
    case MB::IconStop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MB::IconExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int code;
    };
    QList<Button> buttons;
    // The lower four bits pick the buttons, and unknown values get a single OK. The first listed
    // button becomes the default, so OK or Yes is preselected.
    switch (flags & 0x0F) {
    case MB::OkCancel:
        buttons = {{QMessageBox::Ok, MB::IdOk}, {QMessageBox::Cancel, MB::IdCancel}};
        break;
    case MB::YesNoCancel:
        buttons = {
            {QMessageBox::Yes, MB::IdYes}, {QMessageBox::No, MB::IdNo}, {QMessageBox::Cancel, MB::IdCancel}};
        break;
    case MB::YesNo:
        buttons = {{QMessageBox::Yes, MB::IdYes}, {QMessageBox::No, MB::IdNo}};
        break;
    default:
        buttons = {{QMessageBox::Ok, MB::IdOk}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.first().button);
    // Italian captions on the buttons, as everywhere else in the program.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Yes, "&S\u00ec"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "&Annulla"}};
    // Only buttons that are present in the box are renamed; OK keeps Qt's own caption.
    for (const auto& [button, text] : captions)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(text));
    LarghezzaPerTitolo(box);
    box.exec();
    // A close that matches none of the listed buttons falls through to the fallback below.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const Button& b : buttons)
        if (b.button == pressed)
            return b.code;
    // Closed without a button: Cancel where there is one, else the only OK.
    return (flags & 0x0F) == MB::YesNo ? MB::IdNo : (flags & 0x0F) == MB::Ok ? MB::IdOk : MB::IdCancel;
}

void QtPrompter::information(QWidget* owner, const QString& text) {
    QMessageBox box(owner);
    box.setWindowTitle(QApplication::applicationName());
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    LarghezzaPerTitolo(box);
    box.exec();
}

QString QtPrompter::openFileName(QWidget* owner, const QString& caption, const QString& filter,
                                 int* filterIndex) {
    QString selected;
    const QStringList parts = filter.split(QLatin1String(";;"));
    // The index is 1-based. A null or out-of-range index keeps the dialog's default filter, and
    // the index is written back only when a file was chosen.
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= parts.size())
        selected = parts[*filterIndex - 1];
    const QString name = QFileDialog::getOpenFileName(owner, caption, QString(), filter, &selected);
    if (filterIndex && !name.isEmpty())
        *filterIndex = filterIndexOf(filter, selected);
    return name;
}

QString QtPrompter::saveFileName(QWidget* owner, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix, int* filterIndex) {
    QFileDialog dlg(owner, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    const QStringList parts = filter.split(QLatin1String(";;"));
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= parts.size())
        dlg.selectNameFilter(parts[*filterIndex - 1]);
    // Cancelling returns an empty string and leaves *filterIndex unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    if (filterIndex)
        *filterIndex = filterIndexOf(filter, dlg.selectedNameFilter());
    return dlg.selectedFiles().first();
}

QString QtPrompter::saveFileNameAt(QWidget* owner, const QString& caption, const QString& filter,
                                   const QString& defaultSuffix, const QString& proposed) {
    // The dialog opens in the proposed folder (the home folder when that is missing) with the
    // proposed name typed in.
    const QFileInfo info(proposed);
    const QString folder = info.dir().exists() ? info.absolutePath() : QDir::homePath();
    QFileDialog dlg(owner, caption, folder, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    // Only the name part is typed in, because the folder is already the dialog's starting
    // directory.
    dlg.selectFile(info.fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}
