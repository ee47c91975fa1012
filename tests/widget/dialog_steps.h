#pragma once
// Plays the operator's part in a modal dialog of line edits: waits for it,
// types into each named field as keys (so its validator acts), notes
// whether OK can be pressed, and presses OK when it can, else Cancel.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <map>

namespace panel {

class DialogTyping : public QObject
{
public:
    explicit DialogTyping(std::map<QString, QString> fields) : m_fields(std::move(fields))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogTyping::poll);
        m_timer.start(10);
    }

    bool done() const { return m_done; }
    bool ok_was_enabled() const { return m_ok_enabled; }
    // The fields' texts as the dialog showed them on opening.
    const std::map<QString, QString> &shown() const { return m_shown; }
    QString title() const { return m_title; }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (m_done || !dialog || !dialog->findChild<QLineEdit *>(m_fields.begin()->first))
            return;
        m_done = true;
        m_title = dialog->windowTitle();
        for (const auto &f : m_fields) {
            auto *edit = dialog->findChild<QLineEdit *>(f.first);
            m_shown[f.first] = edit->text();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, f.second);
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        m_ok_enabled = ok->isEnabled();
        QTest::mouseClick(m_ok_enabled ? ok : buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }

    QTimer m_timer;
    std::map<QString, QString> m_fields;
    std::map<QString, QString> m_shown;
    QString m_title;
    bool m_done = false;
    bool m_ok_enabled = false;
};

} // namespace panel
