#pragma once
// The base of widget tests whose every case starts on a fresh panel: the
// process's default camera, the templates of three_templates() and the
// panel made through the plug-in, given back as `w`; the panel goes after
// each case with its setting directory.

#include "panel_fixture.h"

#include <memory>

namespace panel {

class ThreeTemplateTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<PanelHarness> rig;
    QWidget *w = nullptr;

private slots:
    void init()
    {
        rig = std::make_unique<PanelHarness>(Camera::process_default);
        write_template_file(three_templates());
        w = rig->make_widget();
        QVERIFY(w);
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }
};

} // namespace panel
