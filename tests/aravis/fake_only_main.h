#pragma once
// The Aravis tests talk to Aravis's in-process fake camera only, whatever
// the environment of the shell that runs them says: nothing may leave the
// machine. GLib's slice allocator is switched to plain malloc so that the
// sanitizers see GLib's cross-thread allocations.

#include <QByteArray>
#include <QtGlobal>
#include <QtTest>

inline void use_fake_camera_only()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("G_SLICE", "always-malloc");
    qputenv("ORV_CAMERA", "aravis");
    qputenv("ORV_ARAVIS_INTERFACES", "Fake");
    qputenv("ORV_ARAVIS_FEATURES", "Width=1292 Height=964");
}

#define ORV_ARAVIS_TEST_MAIN(TestObject, Application) \
    int main(int argc, char **argv) \
    { \
        use_fake_camera_only(); \
        Application app(argc, argv); \
        TestObject test; \
        return QTest::qExec(&test, argc, argv); \
    }
