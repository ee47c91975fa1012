#pragma once
// One picture's road onto the panel's display once the driver has handed it
// over: laid out on a display of the settings' size by the picture's view
// (aspect kept, zoomed and panned), converted, the overlay and the status
// line painted on it and set on the display label. Every picture the panel
// shows is composed here, so the ROI and the last result never vanish from
// it.
//
// GUI thread only. The display holds the panel's members by reference.

#include <QRect>
#include <opencv2/core.hpp>

#include <cstdint>

class CameraDH;
struct CCameraSet;
class QImage;
class QLabel;
class QPixmap;

namespace orv {

class DisplayOverlay;
class PictureStatusLine;
class PictureViewTransform;

// The display label's rectangle in the widget, and the display size before
// the settings name one.
constexpr int kDefaultShowWidth = 646;
constexpr int kDefaultShowHeight = 482;
const QRect kDisplayRect(0, 0, kDefaultShowWidth, kDefaultShowHeight);

struct FrameDisplay
{
    cv::Mat &working;  // the last picture at the camera's full size
    cv::Mat &resized;  // it as the display shows it
    QImage &shown;     // the resized picture converted for Qt
    QPixmap &pixmap;   // shown, with the overlay painted on it
    cv::Point2f &scale; // display to camera pixels
    DisplayOverlay &overlay;
    QLabel &label;
    PictureViewTransform &view;
    PictureStatusLine &status; // drawn last, into the picture's corner
    bool dimmed;               // the camera is closed or lost: the last frame is dimmed
};

// Copies the picture at `img` into `working`: the driver's frame matrix
// under the driver's lock (false when that frame is shown already, or a
// picture file is frozen on the display), any other matrix as it stands.
// False for a null or empty matrix.
bool take_frame(cv::Mat *img, CameraDH &cam, bool picture_frozen, cv::Mat &working, std::uint64_t &frame_shown);

// Shows the working image on a display of the size `set` names and takes
// the display scale from the view. A matrix OpenCV cannot resize is logged
// and left off the display.
void show_frame(const FrameDisplay &display, const CCameraSet &set);
// Draws the working image again after the view moved (zoom, pan, fit),
// and the status line's zoom with it.
void show_view(const FrameDisplay &display);

// Refills the pixmap from the converted picture with the overlay painted on
// it, dimmed when the camera is closed or lost, and the status line over
// both; show_composed also puts it on the display label.
void compose_display(const FrameDisplay &display);
void show_composed(const FrameDisplay &display);
// show_composed once a picture has been shown: before, there is nothing to
// paint the overlay on.
void refresh_display(const FrameDisplay &display);
// The last result leaves the picture.
void clear_search_result(const FrameDisplay &display);

// The test actions' picture, made grey first when `grey` asks, shown as
// every picture is.
void show_working_image(const FrameDisplay &display, const CCameraSet &set, bool grey);

} // namespace orv
