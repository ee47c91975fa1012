/*
 * Each overload joins the fields of one settings record into a single labelled line, so that a
 * failed comparison shows which value differs. Both build the text in a local byte array and
 * return a heap copy of it.
 */
#pragma once
// The records as QCOMPARE prints them when two differ.

#include <ccameraset.h>
#include <ctemplateproperty.h>

#include <QByteArray>
#include <QtGlobal>

inline char *toString(const CCameraSet &s)
{
    const QByteArray text = "ip_str " + QByteArray::fromStdString(s.ip_str) + ", cam " + QByteArray::number(s.cam_w)
        + " x " + QByteArray::number(s.cam_h) + ", show " + QByteArray::number(s.cam_show_w) + " x "
        + QByteArray::number(s.cam_show_h) + ", triger_mode_on " + QByteArray::number(s.triger_mode_on)
        + ", cam_mode " + QByteArray::number(s.cam_mode) + ", exp_time " + QByteArray::number(s.exp_time)
        + ", filter " + QByteArray::number(s.filter_type) + "/" + QByteArray::number(s.filter_para) + ", gray "
        + QByteArray::number(s.gray);
    // The local array dies on return, so the caller gets its own copy; QTest releases it with
    // delete[], which matches qstrdup's new[].
    return qstrdup(text.constData());
}

// Ranges print as start..end: degree_start 10 and degree_end 10 give "degree 10..10".
inline char *toString(const CTemplateProperty &t)
{
    const QByteArray text = "name " + QByteArray::fromStdString(t.name) + ", type " + QByteArray::number(t.type)
        + ", cen_type " + QByteArray::number(t.cen_type) + ", length " + QByteArray::number(t.length) + ", degree "
        + QByteArray::number(t.degree_start) + ".." + QByteArray::number(t.degree_end) + ", scale "
        + QByteArray::number(t.scale_start) + ".." + QByteArray::number(t.scale_end) + ", count "
        + QByteArray::number(t.count) + ", grad_th " + QByteArray::number(t.grad_th) + ", positive "
        + QByteArray::number(t.positive);
    return qstrdup(text.constData());
}
