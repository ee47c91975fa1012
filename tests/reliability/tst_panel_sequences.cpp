// Two panels on one setting directory, driven by seeded random sequences of
// the operator's clicks and menus: selecting, 新建模板, 重命名, 删除 (yes
// or no), 学习 with a selection saved later, 搜索, 保存设置. After every
// step the list file reads back and holds exactly what the edits reported
// done made of it, every bitmap is the one last saved for its template, no
// journal is left, and a panel that tried an edit shows the list on disk.
// A learning page opened before the other panel saved the same template
// must not save over it. With a failing disk, a save that fails at any
// point is reported and changes nothing. A failing seed is printed with its
// last steps.

#include "learn_steps.h"
#include "modal_steps.h"

#include <storage_document.h>
#include <template_files.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <random>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Answers whatever the panel opens during one step: the menu entry of the
// step, the name it types, yes or no to a question; every other message
// box is a refusal, read and closed.
class Operator : public QObject
{
public:
    Operator()
    {
        connect(&m_timer, &QTimer::timeout, this, &Operator::poll);
        m_timer.start(5);
    }
    void plan(const QString &entry, const QString &name, bool yes)
    {
        m_entry = entry;
        m_name = name;
        m_yes = yes;
        m_chosen = false;
        m_typed = false;
        m_notices.clear();
    }
    bool chosen() const { return m_chosen; }
    bool typed() const { return m_typed; }
    const QStringList &notices() const { return m_notices; }

private:
    void poll()
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions()) {
                if (a->text() == m_entry && a->isEnabled()) {
                    m_chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                    return;
                }
            }
            menu->close();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QInputDialog *>(modal)) {
            auto *edit = dialog->findChild<QLineEdit *>();
            edit->selectAll();
            edit->insert(m_name);
            m_typed = true;
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->button(QMessageBox::Yes)) {
                QTest::mouseClick(box->button(m_yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
            } else {
                m_notices << box->text();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        }
    }

    QTimer m_timer;
    QString m_entry;
    QString m_name;
    bool m_yes = true;
    bool m_chosen = false;
    bool m_typed = false;
    QStringList m_notices;
};

// What the files must hold: each template's name and its bitmap's bytes
// (empty for none).
struct Slot {
    QString name;
    QByteArray bitmap;
};

// A learning page: the template it shows and the bitmap on disk at its row
// when it showed it, the one its 保存 may replace.
struct Page {
    bool open = false;
    QString name;
    QByteArray bitmap;
};

} // namespace

class PanelSequencesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> h;
    std::unique_ptr<QWidget> second;
    QWidget *panels[2] = {nullptr, nullptr};
    Page pages[2];
    std::vector<Slot> ledger;
    std::mt19937 random;
    QString where;
    bool failing_disk = false;

    // The seed and the last steps, for a message of bounded length.
    QString trail(const QString &more = QString()) const
    {
        const int from = where.indexOf(QLatin1Char(':'));
        const QString seed = where.left(from + 1);
        return seed + QStringLiteral(" …") + where.right(700) + more;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    static QListView *view(QWidget *w) { return w->findChild<QListView *>(QStringLiteral("listView_temp")); }
    // A point on the row's text, also when a long name makes it wider than the view.
    static QPoint row_point(QListView *v, int row)
    {
        const QRect rc = v->visualRect(v->model()->index(row, 0));
        return QPoint(qMax(rc.left(), 0) + 4, rc.center().y());
    }
    static QStringList shown(QWidget *w)
    {
        QStringList names;
        const QAbstractItemModel *model = view(w)->model();
        for (int i = 0; model && i < model->rowCount(); ++i)
            names << model->index(i, 0).data().toString();
        return names;
    }
    QStringList ledger_names() const
    {
        QStringList names;
        for (const Slot &s : ledger)
            names << s.name;
        return names;
    }
    int ledger_row(const QString &name) const
    {
        for (std::size_t i = 0; i < ledger.size(); ++i)
            if (ledger[i].name == name)
                return int(i);
        return -1;
    }
    QString name_to_type()
    {
        static const QStringList names = {
            QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("nut"), QStringLiteral("nut "),
            QStringLiteral(""), QStringLiteral("   "), QStringLiteral("a/b"), QStringLiteral(".."),
            QString(300, QLatin1Char('x')), QString(10000, QLatin1Char('y')), text("שלום עולם"), text("螺母\x01"), text("\"quoted\""),
            text("[left]"), QStringLiteral("x%1").arg(pick(1000))};
        return names[pick(names.size())];
    }
    void right_click_row(QWidget *w, int row, const Operator &op)
    {
        QListView *v = view(w);
        if (row >= 0)
            v->scrollTo(v->model()->index(row, 0));
        const QPoint at = row >= 0 ? row_point(v, row) : QPoint(5, v->viewport()->height() - 3);
        QApplication::setActiveWindow(w);
        panel::right_click(v->viewport(), at);
        // The menu and every dialog after it run in one chain of calls.
        QTest::qWaitFor([&op] { return op.chosen() && !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); }, 20000);
        QTest::qWait(1);
    }

    // One random step of panel `p`; false when the files no longer hold
    // what was reported.
    void step(int p, Operator &op)
    {
        QWidget *w = panels[p];
        const QStringList before = shown(w);
        const int rows = before.size();
        const int row = rows ? pick(rows) : -1;
        bool edit_tried = false;
        // A disk that fails now and then: the step's saves fail at one point.
        std::unique_ptr<orv::ScopedSaveFault> fault;
        if (failing_disk && pick(4) == 0) {
            const orv::SaveFault kinds[] = {orv::SaveFault::AtOpen, orv::SaveFault::MidWrite,
                                            orv::SaveFault::ShortWrite, orv::SaveFault::AtCommit};
            const int kind = pick(4);
            const int spare = pick(4);
            where += QStringLiteral("(fault %1 after %2) ").arg(kind).arg(spare);
            fault = std::make_unique<orv::ScopedSaveFault>(kinds[kind], spare);
        }
        // The learning page hides the list: its operator saves or goes back.
        const int action = pages[p].open ? (pick(3) ? 5 : 9) : pick(8);
        switch (action == 5 && !pages[p].open ? 4 : action) {
        case 0:
            where += QStringLiteral("select %1; ").arg(row);
            if (row >= 0) {
                view(w)->scrollTo(view(w)->model()->index(row, 0));
                QTest::mouseClick(view(w)->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(view(w), row));
            }
            break;
        case 1: {
            const QString name = name_to_type();
            where += QStringLiteral("new '%1'; ").arg(name.left(12));
            op.plan(text("新建模板"), name, true);
            right_click_row(w, -1, op);
            QVERIFY2(op.chosen() && op.typed(), qPrintable(trail()));
            edit_tried = true;
            if (op.notices().isEmpty())
                ledger.push_back({name.trimmed(), QByteArray()});
            break;
        }
        case 2: {
            if (row < 0)
                break;
            const QString name = name_to_type();
            where += QStringLiteral("rename %1 '%2'; ").arg(row).arg(name.left(12));
            op.plan(text("重命名"), name, true);
            right_click_row(w, row, op);
            QVERIFY2(op.chosen() && op.typed(), qPrintable(trail()));
            edit_tried = true;
            if (op.notices().isEmpty()) {
                const int at = ledger_row(before[row]);
                QVERIFY2(at >= 0, qPrintable(trail(QStringLiteral(" renamed a template not on disk"))));
                ledger[at].name = name.trimmed();
            }
            break;
        }
        case 3: {
            if (row < 0)
                break;
            const bool yes = pick(4) != 0;
            where += QStringLiteral("delete %1 %2; ").arg(row).arg(yes ? "yes" : "no");
            op.plan(text("删除"), QString(), yes);
            right_click_row(w, row, op);
            QVERIFY2(op.chosen(), qPrintable(trail()));
            edit_tried = yes;
            if (yes && op.notices().isEmpty()) {
                const int at = ledger_row(before[row]);
                QVERIFY2(at >= 0, qPrintable(trail(QStringLiteral(" deleted a template not on disk"))));
                ledger.erase(ledger.begin() + at);
            }
            break;
        }
        case 4: {
            if (row < 0)
                break;
            where += QStringLiteral("learn %1; ").arg(row);
            QVERIFY(panel::open_learning_page(w, row));
            pages[p] = {true, before[row], panel::setting_file_bytes(QStringLiteral("%1.bmp").arg(row))};
            break;
        }
        case 5: {
            if (!pages[p].open)
                break;
            where += QStringLiteral("save page '%1'; ").arg(pages[p].name.left(12));
            auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));
            QCOMPARE(tabs->currentIndex(), 1);
            panel::click(w, "pushButton_learn_select");
            const QPoint from(60 + pick(300), 40 + pick(250));
            panel::drag(w, from, from + QPoint(24 + pick(90), 20 + pick(80)));
            panel::click(w, "pushButton_learn_save");
            const QString info = w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text();
            where += QStringLiteral("(%1) ").arg(info.left(20));
            // Refusals of the page's own (its fields, its selection) come before the files are read.
            edit_tried = info == text("模板已保存") || info.contains(text("已在别处修改"));
            if (info == text("模板已保存")) {
                const int at = ledger_row(pages[p].name);
                QVERIFY2(at >= 0, qPrintable(trail(QStringLiteral(" saved a template not on disk"))));
                QVERIFY2(ledger[at].bitmap == pages[p].bitmap,
                         qPrintable(trail(QStringLiteral(" saved over what the other panel saved since the page opened"))));
                ledger[at].bitmap = panel::setting_file_bytes(QStringLiteral("%1.bmp").arg(at));
                pages[p].bitmap = ledger[at].bitmap;
            }
            break;
        }
        case 9:
            where += QStringLiteral("back; ");
            w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"))->setCurrentIndex(0);
            pages[p].open = false;
            break;
        case 6:
            where += QStringLiteral("search %1; ").arg(row);
            if (row >= 0) {
                panel::select_row(w, row);
                panel::click(w, "pushButton_temp_search");
            }
            break;
        default:
            where += QStringLiteral("save settings; ");
            panel::click(w, "pushButton_cam_save");
            break;
        }
        fault.reset();
        check_files();
        if (edit_tried)
            QVERIFY2(shown(w) == ledger_names(), qPrintable(trail(QStringLiteral(" shown: ") + shown(w).join('|').left(300))));
    }

    void check_files()
    {
        QVERIFY2(!QFile::exists(panel::setting_file(QStringLiteral("orv_template_setting.journal"))), qPrintable(trail()));
        QList<CTemplateProperty> list;
        QVERIFY2(orv::read_template_pro_list(list, panel::setting_file(QStringLiteral("orv_template_setting.xml"))),
                 qPrintable(trail()));
        QStringList names;
        for (const CTemplateProperty &t : list)
            names << QString::fromStdString(t.name);
        QVERIFY2(names == ledger_names(), qPrintable(trail(QStringLiteral(" file: ") + names.join('|').left(300))));
        for (std::size_t i = 0; i < ledger.size(); ++i)
            QVERIFY2(panel::setting_file_bytes(QStringLiteral("%1.bmp").arg(i)) == ledger[i].bitmap,
                     qPrintable(trail(QStringLiteral(" bitmap %1 is not the one saved").arg(i))));
    }

private slots:
    void init()
    {
        h = std::make_unique<panel::PanelHarness>();
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        second = h->make_another();
        QVERIFY(second);
        panels[0] = h->panel.get();
        panels[1] = second.get();
        ledger.clear();
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")})
            ledger.push_back({name, QByteArray()});
        pages[0] = pages[1] = Page();
    }
    void cleanup()
    {
        second.reset();
        h.reset();
    }

    void random_clicks_on_two_panels_keep_the_files_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("failing");
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false;
        for (unsigned seed : {11u, 12u, 13u, 14u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1, a failing disk").arg(seed))) << seed << true;
    }
    void random_clicks_on_two_panels_keep_the_files()
    {
        QFETCH(unsigned, seed);
        QFETCH(bool, failing);
        failing_disk = failing;
        random.seed(seed);
        cv::Mat frames[2] = {cv::Mat(964, 1292, CV_8UC1), cv::Mat(964, 1292, CV_8UC1)};
        cv::theRNG().state = seed;
        for (int p = 0; p < 2; ++p) {
            cv::randu(frames[p], 0, 255);
            cv::GaussianBlur(frames[p], frames[p], cv::Size(0, 0), 3);
            QVERIFY(panel::show_frame(panels[p], &frames[p]));
        }
        Operator op;
        where = QStringLiteral("seed %1: ").arg(seed);
        for (int i = 0; i < 80; ++i) {
            const int p = pick(2);
            where += QStringLiteral("[%1] p%2 ").arg(i).arg(p);
            step(p, op);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(PanelSequencesTest)
#include "tst_panel_sequences.moc"
