// The form's fixed geometry fits the panel's own font: on both pages no
// button or line edit is too small for its text, whatever font the host
// application or Designer's form gives the panel, and no widget reaches
// past its parent, where its border would be cut off.

#include "panel_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <memory>

namespace {

// What the style leaves for a button's text, against the text's size.
QString button_fault(const QPushButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    if (room.width() >= text.width() && room.height() >= text.height())
        return QString();
    return QStringLiteral("%1: room %2x%3 for text %4x%5")
        .arg(b->objectName()).arg(room.width()).arg(room.height()).arg(text.width()).arg(text.height());
}

// A line edit shows `text` whole: QLineEdit keeps 2 px on each side and
// 1 px above and below inside the style's contents rectangle.
QString line_edit_fault(const QLineEdit *e, const QString &text)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).adjusted(2, 1, -2, -1);
    const QFontMetrics fm = e->fontMetrics();
    const QSize need(fm.horizontalAdvance(text), fm.height());
    if (room.width() >= need.width() && room.height() >= need.height())
        return QString();
    return QStringLiteral("%1: room %2x%3 for \"%4\" %5x%6")
        .arg(e->objectName()).arg(room.width()).arg(room.height()).arg(text).arg(need.width()).arg(need.height());
}

// A widget that reaches past its parent is cut off there.
QString overhang_fault(const QWidget *child)
{
    const QWidget *parent = child->parentWidget();
    if (!child->isVisible() || !parent || parent->rect().contains(child->geometry()))
        return QString();
    const QRect g = child->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5) past %6 (%7x%8)")
        .arg(child->objectName()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(parent->objectName()).arg(parent->width()).arg(parent->height());
}

// The longest text each field holds in use.
QString widest_text(const QLineEdit *e)
{
    static const QMap<QString, QString> kWidest{
        {QStringLiteral("lineEdit_cam_exp"), QStringLiteral("1000000")},
        {QStringLiteral("lineEdit_cam_filter_para"), QStringLiteral("255")},
        {QStringLiteral("lineEdit_cam_ip"), QStringLiteral("192.168.0.50")},
        {QStringLiteral("lineEdit_learn_name"), QStringLiteral("connector")},
        {QStringLiteral("lineEdit_learn_thresh"), QStringLiteral("1500")},
        {QStringLiteral("lineEdit_learn_free"), QStringLiteral("180")},
        {QStringLiteral("lineEdit_learn_scale"), QStringLiteral("99")},
        {QStringLiteral("lineEdit_test_num"), QStringLiteral("99")},
    };
    return kWidest.value(e->objectName());
}

// Sets the application font for one case and puts the old one back.
class HostFont
{
public:
    explicit HostFont(int pixels)
        : m_before(QApplication::font())
    {
        if (pixels > 0) {
            QFont f(m_before);
            f.setPixelSize(pixels);
            QApplication::setFont(f);
        }
    }
    ~HostFont() { QApplication::setFont(m_before); }

private:
    QFont m_before;
};

} // namespace

class TestFormFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_template_file(panel::three_templates());
    }
    void cleanup() { rig.reset(); }

    void fits_data()
    {
        QTest::addColumn<int>("host_pixels");
        QTest::newRow("application default") << 0;
        QTest::newRow("large host font") << 20;
        QTest::newRow("small host font") << 7;
    }
    void fits()
    {
        QFETCH(int, host_pixels);
        HostFont host(host_pixels);
        QWidget *w = rig->make_widget();
        QVERIFY(w);
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));
        QStringList faults;
        for (int page = 0; page < 2; ++page) {
            if (page == 1)
                QVERIFY(panel::open_learning_page(w, 0));
            QApplication::processEvents();
            QWidget *current = tabs->widget(page);
            QList<QPushButton *> buttons = current->findChildren<QPushButton *>();
            QList<QLineEdit *> edits = current->findChildren<QLineEdit *>();
            if (page == 0) {
                buttons << w->findChild<QPushButton *>(QStringLiteral("pushButton_test"));
                edits << w->findChild<QLineEdit *>(QStringLiteral("lineEdit_test_num"));
            }
            for (const QPushButton *b : buttons)
                faults << button_fault(b);
            for (const QLineEdit *e : edits)
                faults << line_edit_fault(e, widest_text(e));
            for (const QWidget *child : current->findChildren<QWidget *>())
                faults << overhang_fault(child);
        }
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; ")) + QStringLiteral(" font ")
                                              + w->font().toString()));
    }
};

QTEST_MAIN(TestFormFit)
#include "tst_form_fit.moc"
