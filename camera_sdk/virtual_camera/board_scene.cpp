/*
 * Paints a synthetic circuit board with OpenCV drawing calls. render_board lays down a textured
 * base, then calls the draw helpers one after another on the same matrix, each covering what lies
 * beneath it, so the order of calls decides what is visible. A Frame passed to the helpers
 * converts board fractions into pixel positions and nominal lengths into scaled ones. The random
 * generators have fixed seeds, which keeps the picture repeatable for templates and tests.
 */
#include "board_scene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>

namespace orv_sdk {

namespace {

// Channel order is blue, green, red, so the copper tone has its largest value, 185, last.
const cv::Scalar kBoard(58, 104, 46);
const cv::Scalar kCopper(70, 150, 185);
const cv::Scalar kSilk(225, 228, 230);
const cv::Scalar kChip(28, 28, 30);
const cv::Scalar kMetal(185, 185, 180);
const cv::Scalar kHole(18, 18, 18);

// Positions and sizes are fractions of the board, so that smaller sensors
// (tests) see the same layout.
struct Frame {
    int w;
    int h;
    // Scale of lengths relative to a 1292 x 964 board, where it is 1.
    double s;
    // Truncates to whole pixels: at(0.26, 0.22) on a 1292 x 964 board is (335, 212).
    cv::Point at(double fx, double fy) const
    {
        return {static_cast<int>(fx * w), static_cast<int>(fy * h)};
    }
    // Never below 1, because OpenCV rejects a line thickness of 0 and an empty rectangle would
    // vanish. On a 64 x 48 board s is about 0.05, so len(12) truncates to 0 and is raised to 1.
    int len(double v) const { return std::max(1, static_cast<int>(v * s)); }
};

// Painted from the outside in: a darkened disc, the copper dot, then a cross whose arms reach 34
// units, past the disc's radius of 26, so the mark has straight edges as well as round ones.
void draw_fiducial(cv::Mat &m, const Frame &f, cv::Point c)
{
    cv::circle(m, c, f.len(26), kBoard * 0.6, cv::FILLED, cv::LINE_AA);
    cv::circle(m, c, f.len(14), kCopper, cv::FILLED, cv::LINE_AA);
    cv::line(m, c - cv::Point(f.len(34), 0), c + cv::Point(f.len(34), 0), kSilk, f.len(2));
    cv::line(m, c - cv::Point(0, f.len(34)), c + cv::Point(0, f.len(34)), kSilk, f.len(2));
}

// The smaller dark disc leaves a metal ring 12 units wide.
void draw_hole(cv::Mat &m, const Frame &f, cv::Point c)
{
    cv::circle(m, c, f.len(36), kMetal, cv::FILLED, cv::LINE_AA);
    cv::circle(m, c, f.len(24), kHole, cv::FILLED, cv::LINE_AA);
}

// Printed marking on a chip body: without it a cut from a row of pins is
// the same at every pin pitch.
void draw_marking(cv::Mat &m, const Frame &f, const cv::Rect &body, const std::string &line1,
                  const std::string &line2)
{
    const cv::Scalar ink(150, 150, 150);
    // Text size follows the body width, so the marking keeps its proportion to the chip: a body
    // 220 pixels wide gives 0.99.
    const double scale = 0.0045 * body.width;
    // putText takes the left end of the baseline, so the two lines stand on 2/5 and 3/4 of the
    // body height.
    cv::putText(m, line1, body.tl() + cv::Point(body.width / 8, body.height * 2 / 5),
                cv::FONT_HERSHEY_SIMPLEX, scale, ink, f.len(2), cv::LINE_AA);
    cv::putText(m, line2, body.tl() + cv::Point(body.width / 8, body.height * 3 / 4),
                cv::FONT_HERSHEY_SIMPLEX, scale * 0.8, ink, 1, cv::LINE_AA);
}

// Draws the pins first, then the body between the two rows, then the text on top. `tl` and `size`
// describe the body alone; pins and label lie outside it, so a caller has to leave room above and
// below.
void draw_chip(cv::Mat &m, const Frame &f, cv::Point tl, cv::Size size, int pins,
               const std::string &label, const std::string &line1, const std::string &line2)
{
    const cv::Rect body(tl, size);
    // Dividing by pins + 1 leaves one pitch free at either end: 220 pixels and 10 pins give a
    // pitch of 20, with pins centred 20 to 200 pixels from the left edge. The minimum of 2 keeps
    // neighbouring pins from falling on the same column.
    const int pitch = std::max(2, size.width / (pins + 1));
    const int pin_len = f.len(12);
    for (int i = 1; i <= pins; ++i) {
        const int x = tl.x + i * pitch;
        cv::rectangle(m, cv::Rect(x - pitch / 4, tl.y - pin_len, std::max(1, pitch / 2), pin_len),
                      kMetal, cv::FILLED);
        cv::rectangle(m, cv::Rect(x - pitch / 4, tl.y + size.height, std::max(1, pitch / 2), pin_len),
                      kMetal, cv::FILLED);
    }
    cv::rectangle(m, body, kChip, cv::FILLED);
    draw_marking(m, f, body, line1, line2);
    // The dot in the top left corner makes the chip's orientation visible.
    cv::circle(m, tl + cv::Point(f.len(12), f.len(12)), f.len(5), kMetal * 0.7, cv::FILLED,
               cv::LINE_AA);
    // The baseline is raised by the pin length plus a gap, so the label clears the upper pin row.
    cv::putText(m, label, tl + cv::Point(f.len(4), -pin_len - f.len(8)), cv::FONT_HERSHEY_SIMPLEX,
                0.8 * f.s, kSilk, f.len(2), cv::LINE_AA);
}

// `c` is the centre of the body. Turning the part swaps the sides of both the body and its end
// caps, so the caps sit left and right when horizontal, top and bottom when vertical.
void draw_resistor(cv::Mat &m, const Frame &f, cv::Point c, bool vertical, const std::string &label)
{
    const cv::Size body = vertical ? cv::Size(f.len(18), f.len(40)) : cv::Size(f.len(40), f.len(18));
    const cv::Rect r(c - cv::Point(body.width / 2, body.height / 2), body);
    cv::rectangle(m, r, cv::Scalar(150, 190, 210), cv::FILLED);
    const cv::Size cap = vertical ? cv::Size(body.width, f.len(8)) : cv::Size(f.len(8), body.height);
    cv::rectangle(m, cv::Rect(r.tl(), cap), kMetal, cv::FILLED);
    // br() lies just outside the rectangle, so stepping back by the cap size makes the cap end
    // flush with the body. At scale 1 a 40 x 18 body gets two 8 x 18 caps with 24 pixels between
    // them.
    cv::rectangle(m, cv::Rect(r.br() - cv::Point(cap.width, cap.height), cap), kMetal, cv::FILLED);
    cv::putText(m, label, r.br() + cv::Point(f.len(4), 0), cv::FONT_HERSHEY_SIMPLEX, 0.5 * f.s, kSilk,
                1, cv::LINE_AA);
}

// The second disc is 4 units smaller and leaves a dark rim; the label starts 44 units from the
// centre, just outside the rim's 40.
void draw_capacitor(cv::Mat &m, const Frame &f, cv::Point c, const std::string &label)
{
    cv::circle(m, c, f.len(40), cv::Scalar(40, 40, 40), cv::FILLED, cv::LINE_AA);
    cv::circle(m, c, f.len(36), cv::Scalar(170, 120, 40), cv::FILLED, cv::LINE_AA);
    cv::line(m, c - cv::Point(f.len(22), 0), c + cv::Point(f.len(22), 0), kMetal, f.len(3));
    cv::line(m, c - cv::Point(0, f.len(22)), c + cv::Point(0, f.len(22)), kMetal, f.len(3));
    cv::putText(m, label, c + cv::Point(f.len(44), f.len(8)), cv::FONT_HERSHEY_SIMPLEX, 0.6 * f.s, kSilk,
                1, cv::LINE_AA);
}

// `tl` is the corner of the first pin's cell, not of the outline, which lies 8 units further out.
// At scale 1, eight pins make an outline of 8 * 30 + 16 = 256 by 46 pixels.
void draw_connector(cv::Mat &m, const Frame &f, cv::Point tl, int count)
{
    const int pitch = f.len(30);
    cv::rectangle(m, cv::Rect(tl - cv::Point(f.len(8), f.len(8)),
                              cv::Size(count * pitch + f.len(16), pitch + f.len(16))),
                  kSilk, f.len(2));
    for (int i = 0; i < count; ++i) {
        const cv::Point c = tl + cv::Point(i * pitch + pitch / 2, pitch / 2);
        const int half = f.len(11);
        // The first pad is square and the others round, which tells the two ends of the row apart.
        if (i == 0)
            cv::rectangle(m, cv::Rect(c - cv::Point(half, half), cv::Size(2 * half, 2 * half)), kCopper,
                          cv::FILLED);
        else
            cv::circle(m, c, half, kCopper, cv::FILLED, cv::LINE_AA);
        cv::circle(m, c, f.len(5), kHole, cv::FILLED, cv::LINE_AA);
    }
}

void draw_code(cv::Mat &m, const Frame &f, cv::Point tl)
{
    const int cells = 12;
    const int cell = f.len(9);
    // A light border one cell wide surrounds the 12 x 12 cells: 14 * 9 = 126 pixels a side at
    // scale 1.
    cv::rectangle(m, cv::Rect(tl - cv::Point(cell, cell), cv::Size((cells + 2) * cell, (cells + 2) * cell)),
                  kSilk, cv::FILLED);
    // The draw comes last in the test below and is skipped for cells that the edge rules have
    // already made dark. Reordering those conditions would therefore shift the random sequence and
    // change the whole pattern, even with the same seed.
    cv::RNG rng(0x0c0de);
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            // Solid finder edges on two sides, like a data-matrix code.
            const bool dark = x == 0 || y == cells - 1 || (y == 0 && x % 2 == 0)
                || (x == cells - 1 && y % 2 == 1) || (x > 0 && y < cells - 1 && rng.uniform(0, 2) == 1);
            if (dark)
                cv::rectangle(m, cv::Rect(tl + cv::Point(x * cell, y * cell), cv::Size(cell, cell)),
                              kChip, cv::FILLED);
        }
    }
}

void draw_traces(cv::Mat &m, const Frame &f)
{
    const int t = f.len(4);
    const double rows[] = {0.30, 0.34, 0.38, 0.62, 0.66};
    for (double y : rows)
        cv::line(m, f.at(0.12, y), f.at(0.88, y), kCopper * 0.8, t);
    const double cols[] = {0.20, 0.46, 0.50, 0.74};
    for (double x : cols)
        cv::line(m, f.at(x, 0.16), f.at(x, 0.84), kCopper * 0.8, t);
    // The end value lies between the eleventh dot at 0.85 and the next step at 0.92, so rounding
    // in the repeated additions can't add or drop a dot.
    for (double x = 0.15; x < 0.86; x += 0.07)
        cv::circle(m, f.at(x, 0.5), f.len(6), kCopper, cv::FILLED, cv::LINE_AA);
}

} // namespace

cv::Mat render_board(int width, int height)
{
    // Starts as plain board colour, which is also the complete result for sizes too small to hold
    // the parts.
    cv::Mat board(height, width, CV_8UC3, kBoard);
    if (width < 64 || height < 48)
        return board;
    // The smaller ratio is used so that parts keep their shape on other aspect ratios: 646 x 964
    // gives 0.5, while positions still spread over the full width and height.
    const Frame f{width, height, std::min(width / 1292.0, height / 964.0)};

    // Solder-mask texture: low-contrast, fixed, so that flat areas are not
    // perfectly flat without competing with the parts.
    cv::Mat texture(height / 8 + 1, width / 8 + 1, CV_8UC3);
    cv::RNG rng(0x0b0a4d);
    rng.fill(texture, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
    // The noise is made at an eighth of the size and enlarged, which turns single values into soft
    // blotches about 8 pixels wide.
    cv::resize(texture, texture, board.size(), 0, 0, cv::INTER_LINEAR);
    board += texture;
    // The texture is unsigned, so its negative draws were stored as 0 and adding it could only
    // brighten. Subtracting 3 brings the average back close to the base colour.
    board -= cv::Scalar::all(3);

    // Traces go first so that the parts drawn later cover them.
    draw_traces(board, f);
    draw_hole(board, f, f.at(0.06, 0.08));
    draw_hole(board, f, f.at(0.94, 0.08));
    draw_hole(board, f, f.at(0.06, 0.92));
    draw_hole(board, f, f.at(0.94, 0.92));
    // Only three corners carry a fiducial, so a turned board can be told from an upright one.
    draw_fiducial(board, f, f.at(0.15, 0.14));
    draw_fiducial(board, f, f.at(0.85, 0.86));
    draw_fiducial(board, f, f.at(0.85, 0.14));

    draw_chip(board, f, f.at(0.26, 0.22), cv::Size(f.len(220), f.len(150)), 10, "U1", "ORV32F7", "2618 KR");
    draw_chip(board, f, f.at(0.58, 0.24), cv::Size(f.len(120), f.len(120)), 6, "U2", "LM358", "A41");
    draw_chip(board, f, f.at(0.58, 0.60), cv::Size(f.len(160), f.len(70)), 8, "U3", "74HC595", "T2209");
    draw_resistor(board, f, f.at(0.22, 0.60), false, "R12");
    draw_resistor(board, f, f.at(0.22, 0.70), false, "R13");
    draw_resistor(board, f, f.at(0.44, 0.72), true, "R7");
    draw_capacitor(board, f, f.at(0.36, 0.62), "C3");
    draw_capacitor(board, f, f.at(0.88, 0.50), "C9");
    draw_connector(board, f, f.at(0.30, 0.84), 8);
    draw_code(board, f, f.at(0.10, 0.36));
    cv::putText(board, "ORV-BOARD REV 2", f.at(0.62, 0.12), cv::FONT_HERSHEY_SIMPLEX, 0.9 * f.s, kSilk,
                f.len(2), cv::LINE_AA);
    // The last argument sizes the arrow tip as a fraction of the line: 0.3 of 96 pixels is about
    // 29 on a 964-pixel-high board.
    cv::arrowedLine(board, f.at(0.90, 0.30), f.at(0.90, 0.40), kSilk, f.len(3), cv::LINE_AA, 0, 0.3);
    return board;
}

} // namespace orv_sdk
