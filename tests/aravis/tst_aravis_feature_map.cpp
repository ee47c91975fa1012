// The SDK's feature identifiers as GenICam features, and the translation of
// their enumeration values.

#include "fake_only_main.h"

#include <aravis/aravis_feature_map.h>

#include <QCoreApplication>

using namespace orv_sdk;

// Lets the kind be stored in a test data column and fetched back by type.
Q_DECLARE_METATYPE(orv_sdk::FeatureKind)

class TstAravisFeatureMap : public QObject
{
    Q_OBJECT

private slots:
    // Each row ties an identifier to the kind and feature name it must map to. Exposure and gain
    // also carry an alternative name; an empty string in that column means there must be none.
    void names_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<FeatureKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alternative");

        QTest::newRow("acquisition start") << int(FeatureAcquisitionStart) << FeatureKind::Command << "AcquisitionStart" << "";
        QTest::newRow("acquisition stop") << int(FeatureAcquisitionStop) << FeatureKind::Command << "AcquisitionStop" << "";
        QTest::newRow("software trigger") << int(FeatureTriggerSoftware) << FeatureKind::Command << "TriggerSoftware" << "";
        QTest::newRow("trigger mode") << int(FeatureTriggerMode) << FeatureKind::Enumeration << "TriggerMode" << "";
        QTest::newRow("trigger source") << int(FeatureTriggerSource) << FeatureKind::Enumeration << "TriggerSource" << "";
        QTest::newRow("exposure") << int(FeatureExposureTime) << FeatureKind::Float << "ExposureTime" << "ExposureTimeAbs";
        QTest::newRow("gain") << int(FeatureGain) << FeatureKind::Float << "Gain" << "GainRaw";
        QTest::newRow("colour filter") << int(FeaturePixelColorFilter) << FeatureKind::Enumeration << "PixelColorFilter" << "";
        QTest::newRow("width") << int(FeatureWidth) << FeatureKind::Integer << "Width" << "";
        QTest::newRow("height") << int(FeatureHeight) << FeatureKind::Integer << "Height" << "";
        QTest::newRow("payload") << int(FeaturePayloadSize) << FeatureKind::Integer << "PayloadSize" << "";
    }
    void names()
    {
        QFETCH(int, id);
        QFETCH(FeatureKind, kind);
        QFETCH(QString, name);
        QFETCH(QString, alternative);

        const GenicamFeature *feature = genicam_feature(id);
        // An unknown identifier gives a null pointer, so this check must come before the fields
        // are read.
        QVERIFY(feature);
        QCOMPARE(feature->id, id);
        QVERIFY(feature->kind == kind);
        QCOMPARE(QString::fromUtf8(feature->name), name);
        // A null alternative is turned into an empty string, so that it can be compared with the
        // column and is never passed on as a name.
        QCOMPARE(feature->alternative ? QString::fromUtf8(feature->alternative) : QString(""), alternative);
    }

    void unknownIdentifier_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("zero") << 0;
        // An identifier close to a known one must not be taken for it: the lookup has to match
        // exactly.
        QTest::newRow("near width") << int(FeatureWidth) + 2;
        QTest::newRow("negative") << -1;
    }
    void unknownIdentifier()
    {
        QFETCH(int, id);
        QVERIFY(!genicam_feature(id));
    }

    // Checks both directions of the translation. Each function reports success in its result and
    // writes its output argument only when it succeeds.
    void triggerMode()
    {
        std::string entry;
        QVERIFY(trigger_mode_entry(TriggerModeOff, entry));
        QCOMPARE(entry, std::string("Off"));
        QVERIFY(trigger_mode_entry(TriggerModeOn, entry));
        QCOMPARE(entry, std::string("On"));
        // A marker text shows that the two refused values, 2 and -1, leave the output as it was.
        entry = "kept";
        QVERIFY(!trigger_mode_entry(2, entry));
        QVERIFY(!trigger_mode_entry(-1, entry));
        QCOMPARE(entry, std::string("kept"));

        // Starts at a value the checks below do not expect, so the first comparison passes only if
        // the call wrote its result.
        std::int64_t value = 7;
        QVERIFY(trigger_mode_value("On", value));
        QCOMPARE(value, std::int64_t(TriggerModeOn));
        QVERIFY(trigger_mode_value("Off", value));
        QCOMPARE(value, std::int64_t(TriggerModeOff));
        // Entry names match by exact case. The value still holds Off from the call before, so
        // accepting "on" would show as a change in the last comparison.
        QVERIFY(!trigger_mode_value("on", value));
        QVERIFY(!trigger_mode_value("", value));
        QCOMPARE(value, std::int64_t(TriggerModeOff));
    }

    // Only "Software" maps to the software source in these rows. Lines of different numbers and
    // even an action signal all count as hardware, so the translation loses which input it was.
    void triggerSource_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("value");
        QTest::newRow("software") << "Software" << qint64(TriggerSourceSoftware);
        QTest::newRow("line 0") << "Line0" << qint64(TriggerSourceHardware);
        QTest::newRow("line 3") << "Line3" << qint64(TriggerSourceHardware);
        QTest::newRow("action") << "Action1" << qint64(TriggerSourceHardware);
    }
    void triggerSource()
    {
        QFETCH(QString, entry);
        QFETCH(qint64, value);
        // This translation returns its value directly and has no way to report an unknown entry,
        // unlike the trigger mode functions.
        QCOMPARE(qint64(trigger_source_value(entry.toStdString())), value);
    }

    // Each row gives two descriptions of the same camera state, a filter entry and a pixel format,
    // that must lead to the same filter.
    void colourFilter_data()
    {
        QTest::addColumn<QString>("filter_entry");
        QTest::addColumn<QString>("pixel_format");
        QTest::addColumn<qint64>("filter");
        QTest::newRow("RG") << "BayerRG" << "BayerRG8" << qint64(ColorFilterBayerRG);
        QTest::newRow("GB") << "BayerGB" << "BayerGB8" << qint64(ColorFilterBayerGB);
        QTest::newRow("GR") << "BayerGR" << "BayerGR8" << qint64(ColorFilterBayerGR);
        QTest::newRow("BG") << "BayerBG" << "BayerBG8" << qint64(ColorFilterBayerBG);
        QTest::newRow("grey") << "None" << "Mono8" << qint64(ColorFilterNone);
        // Frames the colour conversion can't take are seen as grey.
        QTest::newRow("16-bit Bayer") << "BayerRGBW" << "BayerRG16" << qint64(ColorFilterNone);
        // An empty filter entry must also give no filter and not an error.
        QTest::newRow("packed colour") << "" << "RGB8" << qint64(ColorFilterNone);
    }
    void colourFilter()
    {
        QFETCH(QString, filter_entry);
        QFETCH(QString, pixel_format);
        QFETCH(qint64, filter);
        // The pixel format carries the bit depth and the filter entry does not: BayerRG8 gives the
        // RG filter, while BayerRG16 gives none.
        QCOMPARE(qint64(color_filter_of_pixel_format(pixel_format.toStdString())), filter);
        QCOMPARE(qint64(color_filter_of_filter_entry(filter_entry.toStdString())), filter);
    }
};

// These tests open no camera, but they share the same start-up, whose exit code is the number of
// failed checks reported by qExec.
ORV_ARAVIS_TEST_MAIN(TstAravisFeatureMap, QCoreApplication)
#include "tst_aravis_feature_map.moc"
