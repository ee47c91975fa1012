#pragma once
// main() of the GigE Vision tests: the GigEVision interface is enabled only
// inside a namespace that holds nothing but loopback; anywhere else the test
// says so and exits as skipped (77), before Aravis is touched.

#include "gv_simulator.h"

#include <QByteArray>
#include <QtGlobal>
#include <QtTest>

#include <cstdio>

constexpr int kSkippedExit = 77;

inline bool use_loopback_gige_only()
{
    if (!gige::loopback_only()) {
        std::fprintf(stderr, "SKIP: interfaces other than loopback are visible; run through loopback_only.sh\n");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("G_SLICE", "always-malloc");
    qputenv("ORV_CAMERA", "aravis");
    qputenv("ORV_ARAVIS_INTERFACES", "GigEVision");
    qunsetenv("ORV_ARAVIS_FEATURES");
    return true;
}

#define ORV_GIGE_TEST_MAIN(TestObject, Application) \
    int main(int argc, char **argv) \
    { \
        if (!use_loopback_gige_only()) \
            return kSkippedExit; \
        Application app(argc, argv); \
        TestObject test; \
        return QTest::qExec(&test, argc, argv); \
    }
