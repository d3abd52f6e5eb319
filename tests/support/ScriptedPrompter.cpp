/*
 * Each prompt records what was shown and takes the front of its scripted list, so answers are
 * matched to prompts by order alone.
 */
#include "tests/support/ScriptedPrompter.h"

ScriptedPrompter::ScriptedPrompter() {
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter() {
    SetPrompter(nullptr);
}

int ScriptedPrompter::message(QWidget*, const QString& text, const QString& caption, int flags) {
    shown.append({text, caption, flags});
    // Runs before the answer is taken, so it can still add an answer for this very message.
    if (whileShown)
        whileShown();
    if (!answers.isEmpty())
        return answers.takeFirst();
    // The low four bits of flags name the button set: Yes for YesNo and YesNoCancel, OK for every
    // other set.
    return (flags & 0x0F) == MB::YesNo || (flags & 0x0F) == MB::YesNoCancel ? MB::IdYes : MB::IdOk;
}

void ScriptedPrompter::information(QWidget*, const QString& text) {
    // An empty caption and flags of -1 tell an information box apart from a message.
    shown.append({text, QString(), -1});
}

QString ScriptedPrompter::openFileName(QWidget*, const QString&, const QString&, int*) {
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompter::saveFileName(QWidget*, const QString&, const QString&, const QString&, int*) {
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompter::saveFileNameAt(QWidget*, const QString&, const QString&, const QString&,
                                         const QString& path) {
    proposed << path;
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}
