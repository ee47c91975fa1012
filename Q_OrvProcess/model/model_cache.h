#pragma once
// The last few models built, keyed by the template's pixels and the
// parameters that shape a model, so repeated searches skip the build.

#include "model/shape_model.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace orv {

// Same size, type and pixel values (views compared by what they show).
bool same_pixels(const cv::Mat &a, const cv::Mat &b);

class ModelCache
{
public:
    // The model of `temp` for these parameters: from the cache when an entry
    // has the same pixels and parameters, otherwise made and remembered.
    // Null when no model can be built from the template. Each distinct
    // model is built once: one deeper than the template's own pyramid is
    // the one of that depth deepened, or that same model.
    // `mask` as build_shape_model takes it; part of the key. With
    // `halvings`, the model for far smaller instances (shrink_coarse_levels),
    // or the template's own where it cannot be had.
    std::shared_ptr<const ShapeModel> get(const cv::Mat &temp, int grad_threshold, int levels,
                                          const cv::Mat &mask = cv::Mat(), int halvings = 0);

    size_t size() const { return m_entries.size(); }
    // Models built from the template's pixels, not counting those deepened.
    size_t builds() const { return m_builds; }

private:
    struct Entry
    {
        cv::Mat pixels; // own continuous copy
        cv::Mat mask;   // likewise; empty for none
        int grad_threshold;
        int levels;
        int halvings;
        std::shared_ptr<const ShapeModel> model;
    };
    // One model per pyramid depth, and one for far smaller instances, so a
    // wide scale range of one template fits whole; otherwise seven
    // templates.
    static constexpr size_t kCapacity = 2 * (kMaxLevel + 1);
    std::list<Entry> m_entries; // most recently used first
    size_t m_builds = 0;
};

} // namespace orv
