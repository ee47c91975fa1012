/*
 * Lets the operator edit one template's instance count and minimum score, and keeps OK off while
 * either field is out of range. The constructor clamps the stored values into the fields, and each
 * later text change goes through check_fields. count() and min_score() only parse the fields, so
 * they are to be read after the dialog was accepted.
 */
#include "search_settings_dialog.h"

#include "template_list_editor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace orv {

namespace {

// A stored value outside the range is shown as the nearest one allowed.
QString shown(int value, int bottom, int top)
{
    // A count of 0 with bottom 1 gives "1"; a minimum score of 120 gives "100".
    return QString::number(std::clamp(value, bottom, top));
}

} // namespace

SearchSettingsDialog::SearchSettingsDialog(const QString &name, int count, int min_score, QWidget *parent)
    : QDialog(parent)
    , m_count(new QLineEdit(this))
    , m_min_score(new QLineEdit(this))
{
    setWindowTitle(QString::fromUtf8("搜索参数 – %1").arg(name));
    m_count->setObjectName(QStringLiteral("lineEdit_search_count"));
    m_min_score->setObjectName(QStringLiteral("lineEdit_search_min_score"));
    m_count->setValidator(new QIntValidator(1, kMaxSearchCount, m_count));
    m_min_score->setValidator(new QIntValidator(0, 100, m_min_score));
    m_count->setText(shown(count, 1, kMaxSearchCount));
    m_min_score->setText(shown(min_score, 0, 100));
    m_count->setToolTip(QString::fromUtf8("1–%1；1 只报告最佳").arg(kMaxSearchCount));
    m_min_score->setToolTip(QString::fromUtf8("0–100；0 即 50"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after m_ok is set, because check_fields uses it; the setText calls above therefore
    // do not reach it, and the call at the end sets OK's first state.
    connect(m_count, &QLineEdit::textChanged, this, &SearchSettingsDialog::check_fields);
    connect(m_min_score, &QLineEdit::textChanged, this, &SearchSettingsDialog::check_fields);

    auto *form = new QFormLayout(this);
    form->addRow(QString::fromUtf8("实例数量"), m_count);
    form->addRow(QString::fromUtf8("最低分数（%）"), m_min_score);
    form->addRow(buttons);
    check_fields();
}

int SearchSettingsDialog::count() const
{
    return m_count->text().toInt();
}

int SearchSettingsDialog::min_score() const
{
    return m_min_score->text().toInt();
}

void SearchSettingsDialog::check_fields()
{
    // The validators let an empty field or a lone 0 be typed, but neither is acceptable as a
    // count, so OK goes off until the number is in range.
    m_ok->setEnabled(m_count->hasAcceptableInput() && m_min_score->hasAcceptableInput());
}

} // namespace orv
