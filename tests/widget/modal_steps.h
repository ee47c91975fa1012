#pragma once
// Plays the operator's part in menus and dialogs that run their own event
// loop: each step waits for its kind of popup or modal window, answers it
// with key and mouse events, and records what it saw.

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

namespace panel {

class ModalSteps : public QObject
{
public:
    struct Seen {
        QString kind;   // "menu", "input", "box", "file"
        QString title;  // window title, or the enabled actions of a menu joined by "|"
        QString text;   // label or message text
    };

    ModalSteps()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
        m_timer.start(10);
    }

    // Picks the menu entry with this text (it must be enabled).
    ModalSteps &choose(const QString &entry)
    {
        m_steps.push_back([this, entry]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            QStringList enabled;
            QAction *target = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isEnabled())
                    enabled << a->text();
                if (a->text() == entry)
                    target = a;
            }
            m_seen.append({QStringLiteral("menu"), enabled.join(QLatin1Char('|')), QString()});
            if (target && target->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(target).center());
            else
                menu->close();
            return true;
        });
        return *this;
    }

    // Enters `text` over the input dialog's text and presses Return, or
    // Escape when `accept` is false.
    ModalSteps &type(const QString &text, bool accept = true)
    {
        m_steps.push_back([this, text, accept]() {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            m_seen.append({QStringLiteral("input"), dialog->windowTitle(), dialog->textValue()});
            auto *edit = dialog->findChild<QLineEdit *>();
            // QTest types Latin-1 keys only; the text goes in as an input
            // method would put it.
            edit->selectAll();
            edit->insert(text);
            QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
            return true;
        });
        return *this;
    }

    // Answers a message box with one of its buttons.
    ModalSteps &answer(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        m_steps.push_back([this, button]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return false;
            m_seen.append({QStringLiteral("box"), box->windowTitle(), box->text()});
            QTest::mouseClick(box->button(button), Qt::LeftButton);
            return true;
        });
        return *this;
    }

    // Runs `act` while a modal window is open, before the next step answers
    // it: a host calling the panel meanwhile.
    ModalSteps &meanwhile(const std::function<void()> &act)
    {
        m_steps.push_back([act]() {
            if (!QApplication::activeModalWidget())
                return false;
            act();
            return true;
        });
        return *this;
    }

    // Enters `path` as the file name of a file dialog and accepts it.
    ModalSteps &pick_file(const QString &path)
    {
        m_steps.push_back([this, path]() {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            m_seen.append({QStringLiteral("file"), dialog->windowTitle(), dialog->nameFilters().join(QLatin1Char('|'))});
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
            return true;
        });
        return *this;
    }

    bool done() const { return m_steps.empty(); }
    const QList<Seen> &seen() const { return m_seen; }

private:
    void poll()
    {
        if (m_steps.empty())
            return;
        // An answer may open the next dialog, whose own loop polls again:
        // the step is taken off before it runs.
        auto step = m_steps.front();
        m_steps.pop_front();
        if (!step())
            m_steps.push_front(step);
    }

    QTimer m_timer;
    std::deque<std::function<bool()>> m_steps;
    QList<Seen> m_seen;
};

// Closes every menu as soon as it opens, for tests of right presses that
// are not about the menus (a right press on the picture opens one).
class MenuCloser : public QObject
{
public:
    MenuCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Right-clicks `target` at `pos` (its own coordinates) through the window,
// as a mouse does; the context menu opens on the press.
inline void right_click(QWidget *target, QPoint pos)
{
    QWidget *top = target->window();
    const QPoint at = target->mapTo(top, pos);
    QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

} // namespace panel
