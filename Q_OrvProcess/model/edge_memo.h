#pragma once
// edge_at over one gradient field, each pixel worked out once however
// often it is asked: the fit asks the same pixels from neighbouring points
// and again in each of its passes. The answers are edge_at's, so whatever
// uses them comes out the same.

#include "model/edge_points.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <memory>

namespace orv {

class EdgeMemo
{
public:
    // `grad` must outlive the memo and stay unchanged.
    EdgeMemo(const cv::Mat &grad, float threshold);

    // The edge through pixel `p`, or null when there is none or `p` lies
    // outside the field. Threads may ask at once: a pixel another thread is
    // still working out is worked out again into `scratch`.
    const EdgePixel *at(cv::Point p, EdgePixel &scratch) const;

private:
    enum State : unsigned char { unknown, working, none, edge };

    const cv::Mat &m_grad;
    float m_threshold;
    std::unique_ptr<std::atomic<unsigned char>[]> m_state;
    // Written once per pixel, by the thread that moved its state on from
    // unknown; raw storage, as most pixels are never asked.
    std::unique_ptr<unsigned char[]> m_storage;
};

} // namespace orv
