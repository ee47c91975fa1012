#pragma once
// Damaged files as operators hand them over: cut short, empty, binary,
// not XML, values of the wrong kind, absurd counts, absurd nesting.

#include <QByteArray>

namespace orv_test {

// A sys_setting.xml as the panel writes it from the default settings.
inline QByteArray good_settings_file()
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n<opencv_storage>\n"
                             "<ip_str>\"192.168.0.50\"</ip_str>\n<cam_w>1292</cam_w>\n<cam_h>964</cam_h>\n"
                             "<cam_show_w>646</cam_show_w>\n<cam_show_h>482</cam_show_h>\n"
                             "<triger_mode_on>0</triger_mode_on>\n<cam_mode>1</cam_mode>\n"
                             "<exp_time>100</exp_time>\n<filter_type>0</filter_type>\n"
                             "<filter_para>1</filter_para>\n<gray>1</gray>\n</opencv_storage>\n");
}

// A settings file with the display size replaced.
inline QByteArray settings_with_show_size(const QByteArray &w, const QByteArray &h)
{
    QByteArray f = good_settings_file();
    f.replace("<cam_show_w>646</cam_show_w>", "<cam_show_w>" + w + "</cam_show_w>");
    f.replace("<cam_show_h>482</cam_show_h>", "<cam_show_h>" + h + "</cam_show_h>");
    return f;
}

inline QByteArray template_map(int index, const QByteArray &name)
{
    const QByteArray key = "t" + QByteArray::number(index);
    return "<" + key + ">\n  <name>" + name + "</name>\n  <type>0</type>\n  <cen_type>0</cen_type>\n"
           "  <length>0</length>\n  <degree_start>10</degree_start>\n  <degree_end>10</degree_end>\n"
           "  <scale_start>5</scale_start>\n  <scale_end>5</scale_end>\n  <count>0</count>\n"
           "  <grad_th>30</grad_th>\n  <positive>1</positive></" + key + ">\n";
}

// orv_template_setting.xml with `count` in "TemplateCount" and the maps t0...
inline QByteArray template_list_file(const QByteArray &count, int maps)
{
    QByteArray f = "<?xml version=\"1.0\"?>\n<opencv_storage>\n<TemplateCount>" + count + "</TemplateCount>\n";
    for (int i = 0; i < maps; ++i)
        f += template_map(i, "part" + QByteArray::number(i));
    return f + "</opencv_storage>\n";
}

inline QByteArray binary_garbage(int size)
{
    QByteArray b(size, '\0');
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xff);
    }
    return b;
}

// `depth` levels of one element, as XML, JSON or YAML flow lists.
inline QByteArray nested_xml(const QByteArray &key, int depth)
{
    return "<?xml version=\"1.0\"?>\n<opencv_storage>\n<" + key + ">" + QByteArray("<a>").repeated(depth) + "1"
           + QByteArray("</a>").repeated(depth) + "</" + key + ">\n</opencv_storage>\n";
}
inline QByteArray nested_json(const QByteArray &key, int depth)
{
    return "{\n\"" + key + "\": " + QByteArray("[").repeated(depth) + "1" + QByteArray("]").repeated(depth) + "\n}\n";
}
inline QByteArray nested_yaml(const QByteArray &key, int depth)
{
    return "%YAML:1.0\n" + key + ": " + QByteArray("[").repeated(depth) + "1" + QByteArray("]").repeated(depth) + "\n";
}

// Deep enough to exhaust a thread's stack in a recursive parser.
constexpr int kDeepNesting = 200000;

// A BMP header claiming width x height 8-bit pixels, with no pixels after it.
inline QByteArray bmp_header_only(qint32 width, qint32 height, qint16 bits = 8)
{
    QByteArray h(54 + 1024, '\0');
    auto put32 = [&h](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = char((v >> (8 * i)) & 0xff);
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, h.size());
    put32(10, h.size());
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    h[26] = 1;
    h[28] = char(bits & 0xff);
    return h;
}

} // namespace orv_test
