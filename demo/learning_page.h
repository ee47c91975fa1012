#pragma once
// Opens the panel's learning page as an operator does: selects the first
// template of the list, presses 学习 and changes to the page.

#include <QString>

class QWidget;

// False, with the reason in `error`, when the panel has no template to
// learn or lacks one of the controls.
bool open_learning_page(QWidget *panel, QString &error);
