#pragma once
// Runs the panel on a fast camera while the GUI thread is kept busy, and
// measures what the operator would feel: frames delivered and shown, the
// queue of frame calls waiting for the GUI thread, memory, and how long a
// frame waits before the display shows it (or a newer one).

#include "counting_sdk.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

class QWidget;

struct SoakFigures {
    double seconds = 0;
    std::uint64_t delivered = 0;   // frames the camera handed to the driver
    std::uint64_t slot_calls = 0;  // queued frame calls the panel ran
    std::uint64_t shown = 0;       // display updates (lines of orv.panel.frame)
    std::uint64_t max_waiting = 0; // most frame calls queued at one time
    std::uint64_t final_waiting = 0;
    std::uint64_t rss_start = 0;   // bytes, 0 where unknown
    std::uint64_t rss_warm = 0;    // after the first quarter of the run
    std::uint64_t rss_peak = 0;
    std::uint64_t rss_final = 0;   // camera closed, queue drained
    double max_delay_ms = 0;       // arrival of a frame to the next display update
    std::uint64_t unshown = 0;     // frames never followed by a display update
};

class FrameSoak : public QObject
{
public:
    // `panel` must have been made while `sdk` was the process default.
    FrameSoak(QWidget *panel, CountingSdk &sdk);
    ~FrameSoak() override;

    // Opens the camera with the panel's button, runs for `seconds` with the
    // GUI thread busy for `busy_ms` between event rounds, closes the camera
    // and waits for the queue to drain.
    SoakFigures run(double seconds, int busy_ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panel;
    CountingSdk &m_sdk;
    std::uint64_t m_slot_calls = 0;
};
