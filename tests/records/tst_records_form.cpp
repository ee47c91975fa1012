// The panel's form, built twice: by the class that uic generates, as the
// widget builds it, and from the .ui file by QUiLoader, as Qt Designer opens
// it. Both must give exactly the objects, placement and texts of the table.

#include "form_table.h"
#include "ui_q_orvctrl.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <QUiLoader>

#include <memory>

namespace {

// Builds the panel's form by either route and compares it with the tables of form_table.h. The
// data methods cross the two sources with table rows, the choice travels as an int column, and the
// test body casts it back and calls build() for a form of its own. Widgets are looked up by object
// name, which works for both routes, while Form::ui serves the tests that build with Source::Uic.
// Later tests call setupUi and retranslateUi directly to check naming, slot connections and
// translation. Default size policies and margins are taken from live Qt widgets, not written down
// as numbers.
enum class Source { Uic, Loader };

// One built form; `ui` is filled only for the uic source.
struct Form
{
    // Owns the whole widget tree, so the raw pointers in `ui` are valid only while it lives. It is
    // null when QUiLoader could not build the form.
    std::unique_ptr<QWidget> root;
    Ui::Q_OrvCtrl ui{};

    // findChild searches descendants and leaves out the object it is called on, so the root's own
    // name is compared first; table rows whose parent is the form itself depend on that. An
    // unknown name gives null.
    QWidget *widget(const char *name) const
    {
        if (root->objectName() == QLatin1String(name))
            return root.get();
        return root->findChild<QWidget *>(QLatin1String(name));
    }
    // Null means either that no widget has the name or that it has another type.
    template<class T> T *as(const char *name) const { return qobject_cast<T *>(widget(name)); }
    QLayout *layout(const char *name) const { return root->findChild<QLayout *>(QLatin1String(name)); }
};

// Fails in two ways: a null Form when the .ui file cannot be opened, and a Form with a null root
// when the loader rejects it. That is why callers check `form && form->root` before they touch a
// widget.
std::unique_ptr<Form> build(Source source)
{
    auto form = std::make_unique<Form>();
    if (source == Source::Uic) {
        // The widget is left unnamed so that setupUi gives it the form's own name, which the
        // loader route sets as well.
        form->root = std::make_unique<QWidget>();
        form->ui.setupUi(form->root.get());
    } else {
        // ORV_SOURCE_DIR has to be a string literal from the build, because it is joined to the
        // rest of the path at compile time.
        QFile file(QStringLiteral(ORV_SOURCE_DIR "/Q_OrvCtrl/q_orvctrl.ui"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        QUiLoader loader;
        // Loaded without a parent, so the unique_ptr is the sole owner.
        form->root.reset(loader.load(&file));
    }
    return form;
}

void add_sources_column()
{
    // The column name must equal the variable name in QFETCH(int, source), and the type must match
    // too; an int needs no metatype declaration for the enum.
    QTest::addColumn<int>("source");
}

// Rows for every source, so each check runs on the compiled and the loaded form.
template<class Fn> void rows_for_sources(Fn add_rows)
{
    for (const auto &[source, tag] : {std::pair{Source::Uic, "uic"}, std::pair{Source::Loader, "loader"}})
        add_rows(static_cast<int>(source), tag);
}

// Columns "source" and "row": one row per table entry for each way of
// building the form, tagged with the entry's name.
template<class Entry, std::size_t N, class Name> void add_table_rows(const Entry (&table)[N], Name name_of)
{
    // Both columns must exist before the first row is added, and in this order, since each row
    // streams the source first and the index second.
    add_sources_column();
    QTest::addColumn<int>("row");
    rows_for_sources([&](int source, const char *tag) {
        // The index is stored instead of the entry, and the test body uses it on the same table. A
        // table of N entries gives 2N rows, for example "uic/tab" and "loader/tab" for an entry
        // named "tab".
        for (int i = 0; i < int(N); ++i)
            QTest::addRow("%s/%s", tag, name_of(table[i])) << source << i;
    });
}

// Asks a temporary widget of the class for its policy, so the expectation follows the Qt in use
// and not numbers copied here. It needs a running QApplication. A class added to the table with a
// default policy of its own needs a branch here, or it is compared with plain QWidget.
QSizePolicy class_default_policy(const QString &cls)
{
    if (cls == QLatin1String("QPushButton"))
        return QPushButton().sizePolicy();
    if (cls == QLatin1String("QCheckBox"))
        return QCheckBox().sizePolicy();
    if (cls == QLatin1String("QLabel"))
        return QLabel().sizePolicy();
    if (cls == QLatin1String("QComboBox"))
        return QComboBox().sizePolicy();
    if (cls == QLatin1String("QLineEdit"))
        return QLineEdit().sizePolicy();
    if (cls == QLatin1String("QListView"))
        return QListView().sizePolicy();
    if (cls == QLatin1String("QGroupBox"))
        return QGroupBox().sizePolicy();
    if (cls == QLatin1String("QTabWidget"))
        return QTabWidget().sizePolicy();
    return QWidget().sizePolicy();
}

// Null is a normal answer: the object has no entry in kSizing and is expected to keep the default
// limits and policy.
const form_table::Sizing *sizing_of(const char *name)
{
    for (const auto &s : form_table::kSizing) {
        if (qstrcmp(s.name, name) == 0)
            return &s;
    }
    return nullptr;
}

// Also tells the two kinds of layout item apart: null means that the name in the cell table
// belongs to a widget.
const form_table::Spacer *spacer_of(const char *name)
{
    for (const auto &s : form_table::kSpacers) {
        if (qstrcmp(s.name, name) == 0)
            return &s;
    }
    return nullptr;
}

// Reads back the text a user sees, from the place where its kind is stored. A Title row has to
// name a QGroupBox, since the cast result is used directly. Widgets that are neither label nor
// button, such as line edits, give an empty string.
QString shown_text(const Form &form, const form_table::Object &o)
{
    QWidget *w = form.widget(o.name);
    switch (o.kind) {
    case form_table::Text::Title:
        return qobject_cast<QGroupBox *>(w)->title();
    case form_table::Text::TabTitle: {
        // A tab's caption belongs to the QTabWidget and not to the page, so it is found through
        // the page's index.
        auto *tabs = form.as<QTabWidget>("tabWidget_ctrl");
        return tabs->tabText(tabs->indexOf(w));
    }
    default:
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            return button->text();
        return QString();
    }
}

// Has to reach the same text as shown_text for each kind, or the retranslate test would compare a
// text that was never changed. A widget without a text is left alone.
void overwrite_text(const Form &form, const form_table::Object &o, const QString &text)
{
    QWidget *w = form.widget(o.name);
    if (o.kind == form_table::Text::Title) {
        qobject_cast<QGroupBox *>(w)->setTitle(text);
    } else if (o.kind == form_table::Text::TabTitle) {
        auto *tabs = form.as<QTabWidget>("tabWidget_ctrl");
        tabs->setTabText(tabs->indexOf(w), text);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setText(text);
    }
}

// Marks every text it translates in the form's context.
class MarkingTranslator : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, so the source text is used in the
    // end. Text from another context, or one passed with a disambiguation, therefore stays without
    // the "T:" mark, while "Form" in the form's context becomes "T:Form".
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        Q_UNUSED(n)
        if (qstrcmp(context, "Q_OrvCtrl") != 0 || disambiguation != nullptr)
            return QString();
        return QStringLiteral("T:") + QString::fromUtf8(source);
    }
    // The base class reports empty as long as no catalogue is loaded, and installTranslator
    // returns false for an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

// A widget with slots named after the form's objects, as the panel has them.
class SlotHost : public QWidget
{
    Q_OBJECT

public:
    // These three members are filled by the slots in call order and read by
    // slots_are_connected_by_name.
    int test_clicks = 0;
    QList<bool> open_states;
    QList<int> tab_indices;

public slots:
    // setupUi connects slots by the pattern on_<object name>_<signal>. Renaming the slot or the
    // form's object breaks the link at run time without a compile error.
    void on_pushButton_test_clicked() { ++test_clicks; }
    // The bool parameter receives the button's state after the click.
    void on_pushButton_cam_open_clicked(bool checked) { open_states.append(checked); }
    void on_tabWidget_ctrl_currentChanged(int index) { tab_indices.append(index); }
};

// QTest runs the private slots as tests; one whose name ends in _data supplies the rows for the
// slot it is named after, which then runs once per row.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void objects_data()
    {
        add_table_rows(form_table::kObjects, [](const auto &e) { return e.name; });
    }
    // Checks one table row on one form: exact class, parent and text first, then properties that
    // must still be at their defaults.
    void objects()
    {
        QFETCH(int, source);
        QFETCH(int, row);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        const form_table::Object &o = form_table::kObjects[row];

        QWidget *w = form->widget(o.name);
        QVERIFY2(w, o.name);
        // className() names the exact class, so a subclass would fail here where a qobject_cast
        // would accept it.
        QCOMPARE(w->metaObject()->className(), o.cls);
        QWidget *parent = form->widget(o.parent);
        QVERIFY(parent);
        // QTabWidget moves its pages into an internal stacked widget, so parentWidget() of a page
        // is not the tab widget. Membership is checked through the index instead.
        if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
            // Pages are handed to the tab widget in table order.
            QCOMPARE(tabs->indexOf(w), qstrcmp(o.name, "tab") == 0 ? 0 : 1);
        } else {
            QCOMPARE(w->parentWidget(), parent);
        }
        QCOMPARE(shown_text(*form, o), QString::fromUtf8(o.text));
        QVERIFY(w->isEnabled());
        QVERIFY(w->toolTip().isEmpty());
        QVERIFY(w->styleSheet().isEmpty());
        // The attribute is set once a widget is given a font of its own, so this tells an explicit
        // font from an inherited one.
        QVERIFY(!w->testAttribute(Qt::WA_SetFont));
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QVERIFY(edit->text().isEmpty());
            QVERIFY(!edit->isReadOnly());
            QVERIFY(!edit->validator());
        }
        if (auto *combo = qobject_cast<QComboBox *>(w))
            QCOMPARE(combo->count(), 0);
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            QVERIFY(!button->isChecked());
    }

    // No widget beyond the table, and siblings created in table order.
    void object_set_and_order_data() { add_sources_column(); rows_for_sources([](int s, const char *t) { QTest::newRow(t) << s; }); }
    // Compares names as sets in both directions first, then the order of siblings under each table
    // entry.
    void object_set_and_order()
    {
        QFETCH(int, source);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);

        QSet<QString> expected;
        for (const auto &o : form_table::kObjects)
            expected.insert(QString::fromLatin1(o.name));
        QSet<QString> found;
        // findChildren leaves out the root, so the table must hold just the widgets below it; a
        // row for the form itself would be reported as missing.
        for (QWidget *w : form->root->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            // The tab bar's scroll buttons and Qt's qt_ helpers are the classes' own.
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))
                && !qobject_cast<QTabBar *>(w->parentWidget()))
                found.insert(name);
        }
        QStringList extra = (found - expected).values();
        QStringList missing = (expected - found).values();
        QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1Char(' '))));
        QCOMPARE(missing, QStringList());

        for (const auto &parent : form_table::kObjects) {
            // Stays empty for a QTabWidget, whose pages are not its direct children, and for
            // widgets that hold nothing. `created` is then empty as well, and the two lists
            // compare equal.
            QStringList in_table;
            for (const auto &o : form_table::kObjects) {
                if (qstrcmp(o.parent, parent.name) == 0 && qstrcmp(parent.cls, "QTabWidget") != 0)
                    in_table.append(QString::fromLatin1(o.name));
            }
            QStringList created;
            // children() lists objects in the order they were added, which makes creation order
            // visible. Layouts are in that list too, hence the isWidgetType() test, and helpers
            // made by Qt drop out because their names are not in the table.
            for (QObject *child : form->widget(parent.name)->children()) {
                if (child->isWidgetType() && in_table.contains(child->objectName()))
                    created.append(child->objectName());
            }
            QVERIFY2(created == in_table, parent.name);
        }
    }

    void fixed_geometry_data()
    {
        add_table_rows(form_table::kFixed, [](const auto &e) { return e.name; });
    }
    void fixed_geometry()
    {
        QFETCH(int, source);
        QFETCH(int, row);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        const auto &f = form_table::kFixed[row];
        // geometry() is relative to the parent widget, so the table's rectangles are too. The form
        // is not shown here, which leaves the geometry as building gave it.
        QCOMPARE(form->widget(f.name)->geometry(), f.geometry);
    }

    void size_limits_and_policies_data()
    {
        add_table_rows(form_table::kObjects, [](const auto &e) { return e.name; });
    }
    void size_limits_and_policies()
    {
        QFETCH(int, source);
        QFETCH(int, row);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        const form_table::Object &o = form_table::kObjects[row];
        QWidget *w = form->widget(o.name);
        const form_table::Sizing *s = sizing_of(o.name);

        // Without a kSizing entry the minimum must be 0 by 0 and the maximum kMax both ways.
        QCOMPARE(w->minimumSize(), s ? s->minimum : QSize(0, 0));
        QCOMPARE(w->maximumSize(), s ? s->maximum : QSize(form_table::kMax, form_table::kMax));
        // An entry may set limits alone; own_policy says whether its policy fields count. If not,
        // the class default applies as it does for an object without an entry.
        if (s && s->own_policy) {
            QCOMPARE(w->sizePolicy().horizontalPolicy(), s->horizontal);
            QCOMPARE(w->sizePolicy().verticalPolicy(), s->vertical);
        } else {
            const QSizePolicy standard = class_default_policy(QString::fromLatin1(o.cls));
            QCOMPARE(w->sizePolicy().horizontalPolicy(), standard.horizontalPolicy());
            QCOMPARE(w->sizePolicy().verticalPolicy(), standard.verticalPolicy());
        }
        QCOMPARE(w->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(w->sizePolicy().verticalStretch(), 0);
    }

    void layout_cells_data()
    {
        add_table_rows(form_table::kCells, [](const auto &e) { return e.item; });
    }
    // c.index is the item's position in the order of insertion, while c.row and c.column give its
    // place in a grid; the two are checked separately.
    void layout_cells()
    {
        QFETCH(int, source);
        QFETCH(int, row);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        const form_table::Cell &c = form_table::kCells[row];

        QLayout *layout = form->layout(c.layout);
        QVERIFY2(layout, c.layout);
        // The layout must be installed on the carrier widget itself, not merely exist somewhere in
        // the form.
        QCOMPARE(form->widget(c.carrier)->layout(), layout);
        QLayoutItem *item = layout->itemAt(c.index);
        QVERIFY(item);
        // No alignment flags means that the item may fill its cell.
        QCOMPARE(item->alignment(), Qt::Alignment());
        // A spacer is not a QObject and carries no name in the built form, so the table decides
        // whether to expect one, and its hint and policies identify it.
        if (const form_table::Spacer *spacer = spacer_of(c.item)) {
            QSpacerItem *s = item->spacerItem();
            QVERIFY(s);
            QCOMPARE(s->sizeHint(), spacer->hint);
            QCOMPARE(s->sizePolicy().horizontalPolicy(), spacer->horizontal);
            QCOMPARE(s->sizePolicy().verticalPolicy(), spacer->vertical);
        } else {
            QVERIFY(item->widget());
            QCOMPARE(item->widget()->objectName(), QString::fromLatin1(c.item));
        }
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            // Starting values that no table cell should hold, so a position that was not filled in
            // shows up as a mismatch.
            int r = -1, col = -1, rspan = 0, cspan = 0;
            grid->getItemPosition(c.index, &r, &col, &rspan, &cspan);
            QCOMPARE(r, c.row);
            QCOMPARE(col, c.column);
            QCOMPARE(rspan, 1);
            QCOMPARE(cspan, 1);
        } else {
            // Whatever is not a grid has to be a vertical box, where the index alone gives the
            // place.
            auto *box = qobject_cast<QVBoxLayout *>(layout);
            QVERIFY(box);
            QCOMPARE(box->stretch(c.index), 0);
        }
    }

    void layouts_data() { add_sources_column(); rows_for_sources([](int s, const char *t) { QTest::newRow(t) << s; }); }
    void layouts()
    {
        QFETCH(int, source);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        // The form has no layout of its own; its direct children keep the rectangles they were
        // given.
        QCOMPARE(form->root->layout(), nullptr);
        QStringList named;
        for (QLayout *layout : form->root->findChildren<QLayout *>()) {
            if (!layout->objectName().isEmpty())
                named.append(layout->objectName());
        }
        // findChildren follows the object tree, so the names are sorted to match the alphabetical
        // list.
        named.sort();
        QCOMPARE(named, (QStringList{QStringLiteral("gridLayout"), QStringLiteral("gridLayout_2"),
                                     QStringLiteral("gridLayout_3"), QStringLiteral("verticalLayout")}));
        // Item counts close the cell table: nothing more in any layout.
        QCOMPARE(form->layout("verticalLayout")->count(), 4);
        QCOMPARE(form->layout("gridLayout")->count(), 18);
        QCOMPARE(form->layout("gridLayout_2")->count(), 3);
        QCOMPARE(form->layout("gridLayout_3")->count(), 13);
        QCOMPARE(form->layout("verticalLayout")->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(form->layout("gridLayout_3")->contentsMargins(), QMargins(0, 0, 0, 0));
        // A child widget's layout, as the style gives it when none is set.
        QWidget top;
        // The group box is owned by `top` and goes with it at the end of the test.
        const QMargins standard = (new QGridLayout(new QGroupBox(&top)))->contentsMargins();
        // With zero style margins the next two checks could not tell a default margin from the
        // explicit zeros above.
        QVERIFY(!standard.isNull());
        QCOMPARE(form->layout("gridLayout")->contentsMargins(), standard);
        QCOMPARE(form->layout("gridLayout_2")->contentsMargins(), standard);
    }

    void form_widget_and_tabs_data() { add_sources_column(); rows_for_sources([](int s, const char *t) { QTest::newRow(t) << s; }); }
    void form_widget_and_tabs()
    {
        QFETCH(int, source);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        QCOMPARE(form->root->objectName(), QStringLiteral("Q_OrvCtrl"));
        QCOMPARE(form->root->size(), QSize(965, 495));
        QCOMPARE(form->root->windowTitle(), QStringLiteral("Form"));
        QVERIFY(!form->root->autoFillBackground());

        auto *tabs = form->as<QTabWidget>("tabWidget_ctrl");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->widget(0), form->widget("tab"));
        QCOMPARE(tabs->widget(1), form->widget("tab_2"));
        QVERIFY(tabs->isTabEnabled(0));
        QVERIFY(tabs->isTabEnabled(1));

        for (const char *name : {"checkBox_cam_2_gray", "checkBox_cam_trigger_on", "checkBox_learn_positive"}) {
            QWidget *w = form->widget(name);
            // LeftToRight is also the usual inherited direction, so the value alone proves little;
            // the attribute shows that it was set on the box itself.
            QVERIFY2(w->testAttribute(Qt::WA_SetLayoutDirection), name);
            QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
        }
        // The caption's exact code points: full-width parentheses, ASCII dots.
        QCOMPARE(form->as<QLabel>("label_6")->text(),
                 QString(QChar(0x81EA)) + QChar(0x7531) + QChar(0x5EA6) + QChar(0xFF08) + QLatin1Char('%') + QChar(0xFF09));
        // With a single ellipsis character (U+2026) in place of three dots, right(3) would also
        // take characters of the caption and the check would fail.
        QCOMPARE(form->as<QLabel>("label_test_info")->text().right(3), QStringLiteral("..."));
    }

    // Only the two toggle buttons carry their new state to their slots.
    void checkable_buttons_data()
    {
        add_sources_column();
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("toggles");
        // `page` is the index of the tab that holds the button. Five rows for each source make
        // ten.
        rows_for_sources([](int s, const char *t) {
            QTest::addRow("%s/cam_open", t) << s << QStringLiteral("pushButton_cam_open") << 0 << true;
            QTest::addRow("%s/learn_select", t) << s << QStringLiteral("pushButton_learn_select") << 1 << true;
            QTest::addRow("%s/temp_learn", t) << s << QStringLiteral("pushButton_temp_learn") << 0 << false;
            QTest::addRow("%s/cam_close", t) << s << QStringLiteral("pushButton_cam_close") << 0 << false;
            QTest::addRow("%s/learn_save", t) << s << QStringLiteral("pushButton_learn_save") << 1 << false;
        });
    }
    void checkable_buttons()
    {
        QFETCH(int, source);
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(bool, toggles);
        const auto form = build(Source(source));
        QVERIFY(form && form->root);
        // A button on a page that is not current is hidden and cannot be clicked like a visible
        // one, so its tab is selected before the form is shown.
        form->as<QTabWidget>("tabWidget_ctrl")->setCurrentIndex(page);
        form->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(form->root.get()));

        auto *button = form->root->findChild<QPushButton *>(name);
        QCOMPARE(button->isCheckable(), toggles);
        QList<bool> states;
        connect(button, &QAbstractButton::clicked, [&states](bool checked) { states.append(checked); });
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // Two clicks turn a checkable button on and off again, giving true, false. A plain button
        // still emits clicked each time, with false.
        const QList<bool> expected = toggles ? QList<bool>{true, false} : QList<bool>{false, false};
        QCOMPARE(states, expected);
    }

    // setupUi gives the form's name only to a widget that has none, so a host may choose its own
    // name first.
    void setup_keeps_a_given_object_name()
    {
        QWidget named;
        named.setObjectName(QStringLiteral("panel"));
        Ui::Q_OrvCtrl ui;
        ui.setupUi(&named);
        QCOMPARE(named.objectName(), QStringLiteral("panel"));
        QCOMPARE(ui.label_show_image->parentWidget(), &named);

        QWidget unnamed;
        Ui::Q_OrvCtrl ui2;
        ui2.setupUi(&unnamed);
        QCOMPARE(unnamed.objectName(), QStringLiteral("Q_OrvCtrl"));
    }

    // Every member points at the widget of its name.
    void members_match_object_names()
    {
        const auto form = build(Source::Uic);
        const Ui::Q_OrvCtrl &ui = form->ui;
        // QObject is the common base of the widgets and layouts, which lets one list hold both.
        const QList<QPair<QObject *, const char *>> members = {
            {ui.label_show_image, "label_show_image"}, {ui.tabWidget_ctrl, "tabWidget_ctrl"},
            {ui.tab, "tab"}, {ui.groupBox_temp, "groupBox_temp"}, {ui.listView_temp, "listView_temp"},
            {ui.layoutWidget, "layoutWidget"}, {ui.verticalLayout, "verticalLayout"},
            {ui.pushButton_temp_search, "pushButton_temp_search"}, {ui.pushButton_temp_open, "pushButton_temp_open"},
            {ui.pushButton_temp_learn, "pushButton_temp_learn"}, {ui.groupBox_cam, "groupBox_cam"},
            {ui.gridLayout, "gridLayout"}, {ui.pushButton_cam_open, "pushButton_cam_open"},
            {ui.pushButton_cam_close, "pushButton_cam_close"}, {ui.checkBox_cam_2_gray, "checkBox_cam_2_gray"},
            {ui.checkBox_cam_trigger_on, "checkBox_cam_trigger_on"}, {ui.label, "label"},
            {ui.comboBox_cam_trigger_mode, "comboBox_cam_trigger_mode"}, {ui.label_2, "label_2"},
            {ui.lineEdit_cam_exp, "lineEdit_cam_exp"}, {ui.label_3, "label_3"},
            {ui.comboBox_cam_filter, "comboBox_cam_filter"}, {ui.lineEdit_cam_filter_para, "lineEdit_cam_filter_para"},
            {ui.label_8, "label_8"}, {ui.lineEdit_cam_ip, "lineEdit_cam_ip"},
            {ui.pushButton_software_trigger_once, "pushButton_software_trigger_once"},
            {ui.pushButton_cam_set, "pushButton_cam_set"}, {ui.pushButton_cam_save, "pushButton_cam_save"},
            {ui.tab_2, "tab_2"}, {ui.groupBox, "groupBox"}, {ui.gridLayout_2, "gridLayout_2"},
            {ui.pushButton_learn_select, "pushButton_learn_select"}, {ui.pushButton_learn_test, "pushButton_learn_test"},
            {ui.pushButton_learn_save, "pushButton_learn_save"}, {ui.groupBox_2, "groupBox_2"},
            {ui.layoutWidget1, "layoutWidget1"}, {ui.gridLayout_3, "gridLayout_3"},
            {ui.label_learn_name, "label_learn_name"}, {ui.lineEdit_learn_name, "lineEdit_learn_name"},
            {ui.label_4, "label_4"}, {ui.comboBox_learn_pos_mode, "comboBox_learn_pos_mode"},
            {ui.label_5, "label_5"}, {ui.lineEdit_learn_thresh, "lineEdit_learn_thresh"},
            {ui.label_6, "label_6"}, {ui.lineEdit_learn_free, "lineEdit_learn_free"},
            {ui.label_7, "label_7"}, {ui.lineEdit_learn_scale, "lineEdit_learn_scale"},
            {ui.checkBox_learn_positive, "checkBox_learn_positive"}, {ui.label_9, "label_9"},
            {ui.pushButton_test, "pushButton_test"}, {ui.label_test_info, "label_test_info"},
            {ui.lineEdit_test_num, "lineEdit_test_num"},
        };
        QCOMPARE(members.size(), 52); // the 56 rows less the four spacers
        for (const auto &m : members) {
            QVERIFY2(m.first, m.second);
            QCOMPARE(m.first->objectName(), QString::fromLatin1(m.second));
        }
        // Spacers have no object name, so each member is matched by its place in a layout. Index
        // 3, for instance, is the last of the four items in verticalLayout.
        QCOMPARE(ui.verticalSpacer, ui.verticalLayout->itemAt(3)->spacerItem());
        QCOMPARE(ui.horizontalSpacer, ui.gridLayout->itemAt(8)->spacerItem());
        QCOMPARE(ui.horizontalSpacer_2, ui.gridLayout->itemAt(14)->spacerItem());
        QCOMPARE(ui.horizontalSpacer_3, ui.gridLayout_3->itemAt(2)->spacerItem());
    }

    void slots_are_connected_by_name()
    {
        SlotHost host;
        Ui::Q_OrvCtrl ui;
        ui.setupUi(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Clicks come before the tab change, because pushButton_cam_open sits on page 0 and would
        // be hidden afterwards.
        QTest::mouseClick(ui.pushButton_test, Qt::LeftButton);
        QTest::mouseClick(ui.pushButton_cam_open, Qt::LeftButton);
        QTest::mouseClick(ui.pushButton_cam_open, Qt::LeftButton);
        ui.tabWidget_ctrl->setCurrentIndex(1);
        QCOMPARE(host.test_clicks, 1);
        QCOMPARE(host.open_states, (QList<bool>{true, false}));
        // Just one index is recorded: setupUi connects the slots as its last step, after the pages
        // are added and the first one is selected.
        QCOMPARE(host.tab_indices, QList<int>{1});
    }

    void retranslate_restores_every_text()
    {
        const auto form = build(Source::Uic);
        // Each text is spoiled first, so one that retranslateUi does not set again remains
        // "changed". Rows of kind Empty are spoiled too and must come back empty.
        for (const auto &o : form_table::kObjects) {
            if (o.kind != form_table::Text::None)
                overwrite_text(*form, o, QStringLiteral("changed"));
        }
        form->root->setWindowTitle(QStringLiteral("changed"));
        form->ui.retranslateUi(form->root.get());
        QCOMPARE(form->root->windowTitle(), QStringLiteral("Form"));
        for (const auto &o : form_table::kObjects)
            QCOMPARE(shown_text(*form, o), QString::fromUtf8(o.text));
    }

    // Texts go through the translator in the widget's context; the empty
    // caption of the polarity box is not a translatable text.
    void texts_use_the_form_context()
    {
        const auto form = build(Source::Uic);
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        form->ui.retranslateUi(form->root.get());
        // Removing the translator leaves the marks in place, since the texts change only when
        // retranslateUi runs again.
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(form->root->windowTitle(), QStringLiteral("T:Form"));
        for (const auto &o : form_table::kObjects) {
            // An Empty row must stay empty; a result of "T:" would mean that the empty caption had
            // been sent through the translator.
            const QString expected = o.kind == form_table::Text::None ? QString()
                : o.kind == form_table::Text::Empty                   ? QString()
                                                                       : QStringLiteral("T:") + QString::fromUtf8(o.text);
            QCOMPARE(shown_text(*form, o), expected);
        }
        // With no translator installed, the same call puts the source texts back.
        form->ui.retranslateUi(form->root.get());
        QCOMPARE(form->as<QLabel>("label_test_info")->text(), QStringLiteral("信息..."));
    }
};

// Widgets need a QApplication, which this macro creates. The moc include below is required because
// the Q_OBJECT classes are defined in this .cpp.
QTEST_MAIN(TestForm)
#include "tst_records_form.moc"
